#include "ZorvApp/recording/RecordingProject.h"

#include "ZorvApp/base/Log.h"

#include <QDir>

namespace zorv {

void RecordingProject::prune()
{
    logNotAvailable("recording pruning");
}

std::vector<RecordingProject> RecordingProject::all()
{
    return {};
}

QString RecordingProject::infoFile() const
{
    return QDir(folder).filePath(QStringLiteral("info.json"));
}

} // namespace zorv
