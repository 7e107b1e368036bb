#include "ZorvApp/history/QuickAccessController.h"

#include "ZorvApp/shell/Log.h"

#include <QDir>

namespace zorv {

QString QuickAccessController::tempFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Zorv"));
}

void QuickAccessController::removeTempFiles()
{
    QDir(tempFolder()).removeRecursively();
}

void QuickAccessController::show(const Capture&)
{
    logNotAvailable(QStringLiteral("quick access"));
}

} // namespace zorv
