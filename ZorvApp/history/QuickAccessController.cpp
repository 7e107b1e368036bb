#include "ZorvApp/history/QuickAccessController.h"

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

} // namespace zorv
