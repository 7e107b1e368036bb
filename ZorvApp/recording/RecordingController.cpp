#include "ZorvApp/recording/RecordingController.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"

#include <QDir>

namespace zorv {

RecordingController& RecordingController::shared()
{
    static RecordingController controller;
    return controller;
}

void RecordingController::start(const RecordingTarget&)
{
    logNotAvailable("screen recording");
}

void RecordingController::stop()
{
    logNotAvailable("stopping a recording");
}

void RecordingController::togglePause()
{
    logNotAvailable("pausing a recording");
}

QString RecordingController::tempFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Zorv-Recordings"));
}

void RecordingController::removeTempFiles()
{
    // In the shared temporary folder: a link or someone else's folder there is not ours to empty.
    OwnFiles::removeOwnFolder(tempFolder());
}

} // namespace zorv
