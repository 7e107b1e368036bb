#include "ZorvApp/base/SettingsFile.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <mutex>
#include <set>

#include <sys/stat.h>

namespace zorv::SettingsFile {
namespace {

// A settings file is a few kilobytes; anything far larger is not one to copy around.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

bool startsSection(const QByteArray& line)
{
    return line.trimmed().startsWith('[');
}

// The files whose last read failed: QSettings would write back over one only the values set
// since, so no write goes there while such a file is still in its place. Once it is gone (or
// replaced by one that reads) writing goes on.
class FailedReads {
public:
    // Whether `path` was not already known to fail.
    bool add(const QString& path)
    {
        std::lock_guard lock(mutex_);
        return paths_.insert(path).second;
    }
    void remove(const QString& path)
    {
        std::lock_guard lock(mutex_);
        paths_.erase(path);
    }
    // Whether a write to `path` would go over a file that couldn't be read. A path that no longer
    // holds anything (or only an empty file, which QSettings never asks to read) is free again.
    bool blocks(const QString& path)
    {
        std::lock_guard lock(mutex_);
        if (!paths_.contains(path))
            return false;
        struct stat info { };
        const QByteArray name = QFile::encodeName(path);
        const bool gone
            = ::lstat(name.constData(), &info) != 0 ? errno == ENOENT : S_ISREG(info.st_mode) && info.st_size == 0;
        if (!gone)
            return true;
        paths_.erase(path);
        return false;
    }

private:
    std::mutex mutex_;
    std::set<QString> paths_;
};

FailedReads& failedReads()
{
    static FailedReads reads;
    return reads;
}

struct NotedProblem {
    std::mutex mutex;
    std::optional<Problem> first;
};

NotedProblem& notedProblem()
{
    static NotedProblem noted;
    return noted;
}

// The file QSettings reads or writes through `device` (for a QSaveFile, the file it replaces).
QString pathOf(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return file ? file->fileName() : QString();
}

// Where scratch files may go: the temporary folder first, since scratch files beside the
// settings file would wake the watchers of its folder; that folder when the other has no room.
QStringList scratchParents(const QIODevice& device)
{
    QStringList parents;
    if (const QString temp = QDir::tempPath(); !temp.isEmpty())
        parents << temp;
    if (const auto* file = qobject_cast<const QFileDevice*>(&device); file && !file->fileName().isEmpty())
        parents << QFileInfo(file->fileName()).absolutePath();
    return parents;
}

// Hands text to QSettings' own INI reader through a private scratch file, so the values mean
// exactly what they mean to every other reader of the file.
bool parseIni(const QByteArray& text, const QString& scratchParent, QSettings::SettingsMap& map)
{
    QTemporaryDir scratch(scratchParent + QStringLiteral("/.zorvik-settings-XXXXXX"));
    if (!scratch.isValid())
        return false;
    const QString path = scratch.filePath(QStringLiteral("read.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
        return false;
    file.close();
    const QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return false;
    for (const QString& key : ini.allKeys())
        map.insert(key, ini.value(key));
    return true;
}

// The INI text QSettings writes for `map`, through a private scratch file.
std::optional<QByteArray> formatIni(const QSettings::SettingsMap& map, const QString& scratchParent)
{
    QTemporaryDir scratch(scratchParent + QStringLiteral("/.zorvik-settings-XXXXXX"));
    if (!scratch.isValid())
        return std::nullopt;
    const QString path = scratch.filePath(QStringLiteral("write.ini"));
    {
        QSettings ini(path, QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return std::nullopt;
    }
    QFile file(path);
    if (!file.exists())
        return map.isEmpty() ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// QSettings opens the file itself, read-write when it may (which never blocks, even on a FIFO):
// only a regular file is read, and no more of it than a settings file can be. Why not, naming
// the file, when it isn't one to read.
std::optional<QString> whyNotReadable(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (!file)
        return std::nullopt;
    struct stat info { };
    if (file->handle() < 0 || ::fstat(file->handle(), &info) != 0 || !S_ISREG(info.st_mode))
        return shownPath(file->fileName()) + QStringLiteral(" is not a regular file.");
    if (info.st_size > kMaxFileBytes)
        return shownPath(file->fileName())
            + QStringLiteral(" is larger than 16 MiB, far too large for a settings file.");
    return std::nullopt;
}

bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    const QString path = pathOf(device);
    if (const std::optional<QString> why = whyNotReadable(device)) {
        if (failedReads().add(path)) {
            logLine(QStringLiteral("couldn't read the settings file: ") + *why + QStringLiteral(" It stays as it is."));
            noteProblem(true, *why + QStringLiteral(" Move it aside, then start Zorvik again."));
        }
        return false;
    }
    const QByteArray text = readable(device.read(kMaxFileBytes));
    bool ok = false;
    for (const QString& parent : scratchParents(device)) {
        map.clear();
        if ((ok = parseIni(text, parent, map)))
            break;
    }
    if (ok) {
        failedReads().remove(path);
    } else if (failedReads().add(path)) {
        logLine(QStringLiteral("couldn't read the settings file: no room for a scratch copy; it stays as it is"));
        noteProblem(true,
            QStringLiteral("There's no room to read %1: the temporary folder and the settings folder are full. Free "
                           "some space, then start Zorvik again.")
                .arg(shownPath(path)));
    }
    return ok;
}

bool writeIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    if (failedReads().blocks(pathOf(device)))
        return false;
    for (const QString& parent : scratchParents(device)) {
        if (const std::optional<QByteArray> text = formatIni(map, parent))
            return device.write(*text) == text->size();
    }
    noteProblem(false,
        QStringLiteral("There's no room to write %1: the temporary folder and the settings folder are full. Free some "
                       "space, then change the setting again.")
            .arg(shownPath(pathOf(device))));
    return false;
}

} // namespace

QSettings::Format format()
{
    static const QSettings::Format registered
        = QSettings::registerFormat(QStringLiteral("conf"), readIni, writeIni, Qt::CaseSensitive);
    return registered;
}

std::optional<Problem> firstProblem()
{
    NotedProblem& noted = notedProblem();
    std::lock_guard lock(noted.mutex);
    return noted.first;
}

void noteProblem(bool reading, const QString& reason)
{
    NotedProblem& noted = notedProblem();
    {
        std::lock_guard lock(noted.mutex);
        if (noted.first)
            return;
        // Unread, the user's own values are out of use; unwritten, changes go at the quit.
        const QString meanwhile = reading
            ? QStringLiteral(" Until then your saved settings aren't used, and the changes you make last until you "
                             "quit; the file is left as it is.")
            : QStringLiteral(" Until then the changes you make last until you quit.");
        noted.first = Problem { reading ? QStringLiteral("Zorvik couldn't read its settings")
                                        : QStringLiteral("Zorvik couldn't save its settings"),
            reason + meanwhile };
    }
    emit SettingsNotifier::shared().fileProblem();
}

void forgetProblem()
{
    NotedProblem& noted = notedProblem();
    std::lock_guard lock(noted.mutex);
    noted.first.reset();
}

QString shownPath(const QString& path)
{
    const QString home = QDir::homePath() + QLatin1Char('/');
    return path.startsWith(home) ? QStringLiteral("~/") + path.mid(home.size()) : path;
}

QByteArray readable(const QByteArray& text, QList<QByteArray>* dropped)
{
    QByteArray kept;
    kept.reserve(text.size());
    qsizetype lineStart = 0;
    bool inQuotes = false;
    bool inComment = false;
    bool skippingSection = false;

    // One whole line, as QSettings reads lines: a backslash carries it over a line break, and
    // a line break inside quotes does not end it.
    auto endLine = [&](qsizetype end, bool damaged) {
        const QByteArray line = text.mid(lineStart, end - lineStart);
        lineStart = end;
        inQuotes = false;
        inComment = false;
        if (damaged) {
            if (startsSection(line))
                skippingSection = true;
        } else if (startsSection(line)) {
            skippingSection = false;
        }
        if (damaged || skippingSection) {
            if (dropped && !line.trimmed().isEmpty())
                dropped->append(line.trimmed());
            return;
        }
        kept.append(line);
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\n' || c == '\r') {
            // Still in quotes: QSettings would read on into every later line.
            endLine(i + 1, inQuotes);
            continue;
        }
        if (inComment)
            continue;
        if (c == '\\') {
            if (i + 1 < text.size()) {
                const char escaped = text.at(++i);
                if (i + 1 < text.size()) {
                    const char next = text.at(i + 1);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';' && !inQuotes) {
            inComment = true;
        }
    }
    if (lineStart < text.size())
        endLine(text.size(), inQuotes);
    return kept;
}

std::optional<QString> setAsideIfDamaged(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() > kMaxFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    QList<QByteArray> dropped;
    readable(text, &dropped);
    if (dropped.isEmpty())
        return std::nullopt;

    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt < 100; ++attempt) {
        QString copy = path + QStringLiteral(".unreadable-") + stamp;
        if (attempt > 1)
            copy += QLatin1Char('-') + QString::number(attempt);
        const AtomicFile::Result result = AtomicFile::create(copy, text);
        if (result.status == AtomicFile::Status::exists)
            continue;
        if (!result.ok()) {
            logLine(QStringLiteral("couldn't set the damaged settings file aside as ") + copy + QStringLiteral(": ")
                + result.error);
            return std::nullopt;
        }
        logLine(QStringLiteral("the settings file had %1 unreadable line(s); kept a copy of it as %2 before writing")
                    .arg(dropped.size())
                    .arg(copy));
        return copy;
    }
    return std::nullopt;
}

} // namespace zorv::SettingsFile
