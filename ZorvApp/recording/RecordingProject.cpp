#include "ZorvApp/recording/RecordingProject.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace zorv {
namespace {

constexpr qint64 kMaxSmallFile = 1024 * 1024;

// A folder of ours: a real directory (not a link) owned by this user.
bool isOwnFolder(const QFileInfo& info)
{
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid();
}

} // namespace

QString RecordingProject::rootFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Zorv/Recordings");
}

void RecordingProject::prune()
{
    logNotAvailable("recording pruning");
}

std::vector<RecordingProject> RecordingProject::all()
{
    std::vector<RecordingProject> projects;
    const QDir root(rootFolder());
    const QFileInfoList items = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QFileInfo& item : items) {
        if (!isOwnFolder(item) || !QFileInfo(item.filePath() + QStringLiteral("/raw.mp4")).isFile())
            continue;
        projects.push_back({ item.filePath() });
    }
    return projects;
}

QString RecordingProject::infoFile() const
{
    return QDir(folder).filePath(QStringLiteral("info.json"));
}

QString RecordingProject::file(const char* name) const
{
    return QDir(folder).filePath(QLatin1String(name));
}

std::optional<RecordingProject::Info> RecordingProject::info() const
{
    const std::optional<QByteArray> bytes = readRegularFile(infoFile(), kMaxSmallFile);
    if (!bytes)
        return std::nullopt;
    const nlohmann::json value
        = nlohmann::json::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    const auto fps = value.find("fps");
    const auto cursor = value.find("showsCursor");
    const auto clicks = value.find("showsClicks");
    const auto created = value.find("created");
    if (fps == value.end() || !fps->is_number_integer() || cursor == value.end() || !cursor->is_boolean()
        || clicks == value.end() || !clicks->is_boolean() || created == value.end() || !created->is_string())
        return std::nullopt;
    const std::optional<Date> date = json::parseISO8601(created->get<std::string>());
    if (!date)
        return std::nullopt;
    Info info { static_cast<int>(fps->get<std::int64_t>()), cursor->get<bool>(), clicks->get<bool>(), *date,
        std::nullopt };
    if (const auto duration = value.find("duration"); duration != value.end()) {
        if (!duration->is_number() || !std::isfinite(duration->get<double>()))
            return std::nullopt;
        info.duration = duration->get<double>();
    }
    return info;
}

std::optional<QString> RecordingProject::lastExport() const
{
    const std::optional<QByteArray> bytes = readRegularFile(file("output.json"), kMaxSmallFile);
    if (!bytes)
        return std::nullopt;
    const QString path = QString::fromUtf8(*bytes);
    if (path.isEmpty() || path.toUtf8() != *bytes || !QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

void RecordingProject::remove() const
{
    const QFileInfo info(folder);
    // Only a folder of ours directly inside the root.
    if (QFileInfo(info.absolutePath()).canonicalFilePath() != QFileInfo(rootFolder()).canonicalFilePath()
        || !isOwnFolder(info))
        return;
    QDir(folder).removeRecursively();
}

} // namespace zorv
