/*
 * Keeps the application's settings in one shared QSettings behind a recursive mutex, plus a table
 * of registered defaults used when a key isn't stored. The QSettings is opened lazily by
 * settingsLocked, on the path set by useFile or the default config location; useFile drops it so
 * the next access reopens. Readers convert the stored text to the wanted type, falling back to the
 * registered default and then to the type's zero value. Writers set one key and sync at once; a
 * failed write is logged and reported through SettingsFile, while the value still holds in memory.
 */
#include "ZorvApp/base/Settings.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"
#include "ZorvApp/base/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace zorv {

namespace {

// QSettings is reentrant, not thread-safe: one instance behind one lock.
struct Store {
    // Every access to `settings` and `registered` takes this lock; recursive, so the same thread
    // may take it again.
    std::recursive_mutex mutex;
    // Empty until useFile or first use, when settingsLocked fills in the default path.
    QString path;
    std::unique_ptr<QSettings> settings;
    // Defaults set by registerDefault, read only when the file does not hold the key.
    QHash<QString, QVariant> registered;
};

Store& store()
{
    // Built once on first call, thread-safe by the language's rule for function-local statics.
    static Store instance;
    return instance;
}

QString defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Zorv/Zorvik.conf";
}

// The shared QSettings; call with the lock held.
QSettings& settingsLocked()
{
    Store& s = store();
    if (!s.settings) {
        if (s.path.isEmpty())
            s.path = defaultFilePath();
        // Qt opens the file to read it, blocking: a FIFO or device in its place would hang every
        // reader. The values then live in memory only and the file stays as it is.
        struct stat info { };
        // A missing path counts as usable, since QSettings will create it on write. Only something
        // present that is not a regular file is refused.
        const bool usable = ::stat(QFile::encodeName(s.path).constData(), &info) != 0 || S_ISREG(info.st_mode);
        if (!usable) {
            logLine(
                QStringLiteral("the settings file %1 is not a regular file: settings are kept for this session only")
                    .arg(s.path));
            SettingsFile::noteProblem(true,
                SettingsFile::shownPath(s.path)
                    + QStringLiteral(" is not a regular file. Move it aside, then start Zorvik again."));
        }
        // Opened with an empty name when unusable, so the file at the path is never touched this
        // session.
        s.settings = std::make_unique<QSettings>(usable ? s.path : QString(), SettingsFile::format());
    }
    return *s.settings;
}

// The stored value, else the registered default, else an invalid variant.
QVariant lookup(QAnyStringView key)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    QSettings& settings = settingsLocked();
    const QString name = key.toString();
    // Stored values win even when they fail to convert; read() then falls back to the registered
    // default separately.
    if (settings.contains(name))
        return settings.value(name);
    return s.registered.value(name);
}

QVariant registeredValue(QAnyStringView key)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.registered.value(key.toString());
}

// Writes what changed; a change that can't be written still holds in memory for the session.
// Call with the lock held.
void syncLocked(QSettings& settings)
{
    // sync writes pending changes and reloads what the file holds; its status tells whether the
    // write worked.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return;
    logLine(QStringLiteral("couldn't write the settings file ") + settings.fileName());
    SettingsFile::noteProblem(false,
        SettingsFile::shownPath(settings.fileName())
            + QStringLiteral(" couldn't be written: the disk may be full or its folder read-only. Free some space or "
                             "check the folder, then change the setting again."));
}

void storeValue(QAnyStringView key, const QVariant& value)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    QSettings& settings = settingsLocked();
    // The folder is made first, so a first write into a fresh config location can succeed.
    QDir().mkpath(QFileInfo(settings.fileName()).absolutePath());
    SettingsFile::setAsideIfDamaged(settings.fileName());
    settings.setValue(key.toString(), value);
    syncLocked(settings);
}

// An INI file gives back text for everything it holds; a comma-separated value comes back as
// a list. These turn either into the asked type, or nothing when the text doesn't fit.
QString joinedText(const QVariant& value)
{
    // A comma-separated value comes back as a list; rejoining with ", " gives text close to what
    // was written.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(", ");
    return value.toString();
}

std::optional<bool> toBool(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = joinedText(value).trimmed().toLower();
    // Case and surrounding spaces are ignored: " Yes " reads as true.
    if (text == "true" || text == "yes" || text == "on")
        return true;
    if (text == "false" || text == "no" || text == "off")
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    // Any finite number reads as true when nonzero: "2.5" is true, "0" is false, and "maybe" gives
    // nothing.
    if (ok && std::isfinite(number))
        return number != 0;
    return std::nullopt;
}

std::optional<std::int64_t> toInt(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    const QString text = joinedText(value).trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    // Falls back to a decimal reading when the text is not a whole number: "3.9" becomes 3, "-3.9"
    // becomes -3, and "1e30" stops at the int64 maximum.
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // Fractions are cut off; values beyond the range stop at its ends.
    if (number >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    // Both bounds are ±2^63 as doubles. The `>=` on the top one catches exactly 2^63, which the
    // cast could not hold.
    if (number <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(number);
}

std::optional<double> toDouble(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    bool ok = false;
    const double number = joinedText(value).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

template <class T, class Convert> T read(QAnyStringView key, Convert convert)
{
    // The stored value counts only when it converts. Otherwise the registered default is
    // converted, and failing that the result is T{}: false, 0 or 0.0.
    if (const std::optional<T> stored = convert(lookup(key)))
        return *stored;
    // A stored value that doesn't fit the type counts as not stored.
    return convert(registeredValue(key)).value_or(T {});
}

QString qKey(HotkeyAction action)
{
    // Shortcut keys come from shortcutSettingsKey, so every HotkeyAction has its own key.
    return QString::fromStdString(shortcutSettingsKey(action));
}

} // namespace

SettingsNotifier& SettingsNotifier::shared()
{
    // Allocated once and never deleted, so the reference stays valid even during static
    // destruction.
    static SettingsNotifier* instance = new SettingsNotifier;
    return *instance;
}

QString Settings::filePath()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // The file the settings belong in, even when it can't be used and they live in memory only.
    settingsLocked();
    return s.path;
}

void Settings::useFile(const QString& path)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Drops the open QSettings so the next access opens `path`; registered defaults are kept.
    s.settings.reset();
    s.path = path;
}

void Settings::registerDefaults()
{
    const QString home = QDir::homePath();
    const std::pair<const char*, QVariant> plain[] = {
        { SettingsKey::copyToClipboard, true },
        { SettingsKey::autoSave, false },
        { SettingsKey::playSound, true },
        { SettingsKey::showQuickAccess, true },
        { SettingsKey::colorIndex, 0 },
        { SettingsKey::escCopies, true },
        { SettingsKey::scrollMaxHeight, 20000 },
        { SettingsKey::scrollSpeed, 3 },
        { SettingsKey::exportFormat, QStringLiteral("png") },
        { SettingsKey::exportQuality, 0.9 },
        { SettingsKey::historyLimit, 5 },
        { SettingsKey::recordingHistoryLimit, 10 },
        { SettingsKey::colorFormat, QStringLiteral("hex") },
        { SettingsKey::recordingFormat, QStringLiteral("mp4") },
        { SettingsKey::recordingFPS, 30 },
        { SettingsKey::recordingShowsCursor, true },
        { SettingsKey::recordingShowsClicks, true },
        { SettingsKey::recordingCountdown, 3 },
        { SettingsKey::recordingHidesNotifications, true },
        { SettingsKey::recordingWebcamSize, 1 },
        { SettingsKey::windowBackground, QStringLiteral("transparent") },
        { SettingsKey::windowSolidHex, 0xE5E5EA },
        { SettingsKey::filenameTemplate, QStringLiteral("Screenshot {yyyy-MM-dd} at {HH.mm.ss}") },
        { SettingsKey::saveFolder, home + "/Pictures/Screenshots" },
    };
    // Each entry goes through registerDefault, so a later call for the same key replaces it.
    for (const auto& [key, value] : plain)
        registerDefault(key, value);

    const std::pair<HotkeyAction, Shortcut> shortcuts[] = {
        { HotkeyAction::fullscreen, { 18, Shortcut::command | Shortcut::shift, "1" } },
        { HotkeyAction::area, { 19, Shortcut::command | Shortcut::shift, "2" } },
        { HotkeyAction::recognizeText, { 31, Shortcut::command | Shortcut::option | Shortcut::control, "O" } },
        { HotkeyAction::reopenLast, { 14, Shortcut::command | Shortcut::shift, "E" } },
        { HotkeyAction::recordScreen, { 18, Shortcut::command | Shortcut::shift | Shortcut::option, "1" } },
        { HotkeyAction::recordArea, { 19, Shortcut::command | Shortcut::shift | Shortcut::option, "2" } },
    };
    // An explicit empty default reads the same way as a shortcut the user cleared.
    for (HotkeyAction action : kAllHotkeyActions) {
        // Stays empty for an action without a default shortcut, so every action gets a registered
        // key.
        QString text;
        for (const auto& [withDefault, shortcut] : shortcuts)
            if (withDefault == action)
                text = QString::fromStdString(shortcut.encoded());
        registerDefault(qKey(action), text);
    }
}

void Settings::registerDefault(QAnyStringView key, const QVariant& value)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // insert replaces any earlier default for the same key.
    s.registered.insert(key.toString(), value);
}

void Settings::clearRegisteredDefaults()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.registered.clear();
}

QVariant Settings::registeredDefault(QAnyStringView key)
{
    return registeredValue(key);
}

void Settings::refresh()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Syncing also reloads, so values another process wrote become visible.
    settingsLocked().sync();
}

bool Settings::contains(QAnyStringView key)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Only stored keys count; a key holding just a registered default reads as absent.
    return settingsLocked().contains(key.toString());
}

void Settings::remove(QAnyStringView key)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    QSettings& settings = settingsLocked();
    // The setting-aside check runs before the change, as in storeValue.
    SettingsFile::setAsideIfDamaged(settings.fileName());
    settings.remove(key.toString());
    syncLocked(settings);
}

bool Settings::boolValue(QAnyStringView key)
{
    return read<bool>(key, toBool);
}

std::int64_t Settings::intValue(QAnyStringView key)
{
    return read<std::int64_t>(key, toInt);
}

double Settings::doubleValue(QAnyStringView key)
{
    return read<double>(key, toDouble);
}

std::optional<QString> Settings::stringValue(QAnyStringView key)
{
    // Any valid value counts, including a registered default; lists are joined with ", ".
    const QVariant value = lookup(key);
    if (!value.isValid())
        return std::nullopt;
    return joinedText(value);
}

QStringList Settings::stringListValue(QAnyStringView key)
{
    const QVariant value = lookup(key);
    if (!value.isValid())
        return {};
    // A list of one is written as a plain value and comes back as text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    // A single value becomes a one-element list.
    return { value.toString() };
}

std::optional<std::string> Settings::jsonText(QAnyStringView key)
{
    const QVariant value = lookup(key);
    if (!value.isValid())
        return std::nullopt;
    // Same lookup and joining as stringValue, returned as UTF-8.
    return joinedText(value).toStdString();
}

bool Settings::freshBool(QAnyStringView key)
{
    // Reloads first, so a change made by another process is read.
    refresh();
    return boolValue(key);
}

std::optional<QString> Settings::fileProblem()
{
    // Far beyond any settings file people keep; Qt would read a larger one whole.
    constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;
    // Read with the same checks as any stored document, capped at 16 MiB.
    const OwnFiles::Document document = OwnFiles::readDocument(filePath(), kMaxSettingsBytes);
    // Only a refused read is a problem: a missing file just means no settings were stored yet.
    if (document.status != OwnFiles::Document::Status::refused)
        return std::nullopt;
    return document.error;
}

void Settings::setBool(QAnyStringView key, bool value)
{
    storeValue(key, value);
}

void Settings::setInt(QAnyStringView key, std::int64_t value)
{
    // Stored as qlonglong so the full 64-bit range survives the round trip.
    storeValue(key, QVariant::fromValue<qlonglong>(value));
}

void Settings::setDouble(QAnyStringView key, double value)
{
    storeValue(key, value);
}

void Settings::setString(QAnyStringView key, const QString& value)
{
    storeValue(key, value);
}

void Settings::setStringList(QAnyStringView key, const QStringList& value)
{
    storeValue(key, value);
}

void Settings::setJsonText(QAnyStringView key, const std::string& json)
{
    storeValue(key, QString::fromStdString(json));
}

std::int64_t Settings::clampedInt(QAnyStringView key, std::int64_t low, std::int64_t high)
{
    // Out-of-range values stop at the ends: with bounds 1 … 60, a stored 500 reads as 60.
    return std::clamp(intValue(key), low, high);
}

std::string_view Settings::oneOf(QAnyStringView key, std::initializer_list<std::string_view> allowed)
{
    const std::optional<QString> text = stringValue(key);
    // The stored text must match one entry exactly. Otherwise the first entry is the answer: with
    // {"png", "jpg"}, a stored "gif" reads as "png".
    if (text) {
        const std::string raw = text->toStdString();
        for (std::string_view candidate : allowed)
            if (candidate == raw)
                return candidate;
    }
    return *allowed.begin();
}

void Settings::replaceJsonDocument(
    const char* key, const std::optional<std::string>& json, const std::function<bool(std::string_view)>& decodes)
{
    const std::optional<std::string> previous = jsonText(key);
    // The old text is saved aside only when it fails to decode, so a readable document is
    // overwritten without a copy.
    if (previous && !decodes(*previous)) {
        // The aside key is the key plus ".unreadable-" and the current UTC time as
        // yyyyMMdd-HHmmss, so each unreadable version gets its own key.
        const QString aside = QString::fromLatin1(key) + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        setJsonText(aside, *previous);
        logLine(QStringLiteral("the stored ") + QString::fromLatin1(key)
            + QStringLiteral(" could not be read; kept it as ") + aside);
    }
    // No document removes the key instead of storing an empty one.
    if (json)
        setJsonText(key, *json);
    else
        remove(key);
}

std::optional<Shortcut> Settings::shortcut(HotkeyAction action)
{
    // A missing key reads as empty text, the same as a shortcut the user cleared.
    return Shortcut::decode(stringValue(qKey(action)).value_or(QString()).toStdString());
}

void Settings::setShortcut(const std::optional<Shortcut>& shortcut, HotkeyAction action)
{
    // A cleared shortcut is stored as empty text, not removed, so it stays cleared even when the
    // action has a registered default.
    setString(qKey(action), shortcut ? QString::fromStdString(shortcut->encoded()) : QString());
    // Emitted after the value is written, so listeners read the new shortcut.
    emit SettingsNotifier::shared().shortcutsChanged();
}

} // namespace zorv
