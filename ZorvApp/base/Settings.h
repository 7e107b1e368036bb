#pragma once

#include "core/shortcut/HotkeyAction.h"
#include "core/shortcut/Shortcut.h"
#include "core/util/RawValue.h"

#include <QAnyStringView>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// Every settings key of the system. Readers and writers use these names, never literals.
namespace SettingsKey {
// Registered at every start.
inline constexpr char copyToClipboard[] = "copyToClipboard";
inline constexpr char autoSave[] = "autoSave";
inline constexpr char playSound[] = "playSound";
inline constexpr char showQuickAccess[] = "showQuickAccess";
inline constexpr char colorIndex[] = "colorIndex";
inline constexpr char escCopies[] = "escCopies";
inline constexpr char scrollMaxHeight[] = "scrollMaxHeight";
inline constexpr char scrollSpeed[] = "scrollSpeed";
inline constexpr char exportFormat[] = "exportFormat";
inline constexpr char exportQuality[] = "exportQuality";
inline constexpr char historyLimit[] = "historyLimit";
inline constexpr char recordingHistoryLimit[] = "recordingHistoryLimit";
inline constexpr char colorFormat[] = "colorFormat";
inline constexpr char recordingFormat[] = "recordingFormat";
inline constexpr char recordingFPS[] = "recordingFPS";
inline constexpr char recordingShowsCursor[] = "recordingShowsCursor";
inline constexpr char recordingShowsClicks[] = "recordingShowsClicks";
inline constexpr char recordingCountdown[] = "recordingCountdown";
inline constexpr char recordingHidesNotifications[] = "recordingHidesNotifications";
inline constexpr char recordingWebcamSize[] = "recordingWebcamSize";
inline constexpr char windowBackground[] = "windowBackground";
inline constexpr char windowSolidHex[] = "windowSolidHex";
inline constexpr char filenameTemplate[] = "filenameTemplate";
inline constexpr char saveFolder[] = "saveFolder";
// Not registered: false, 0 or absent until the user sets them.
inline constexpr char escSaves[] = "escSaves";
inline constexpr char convertToSRGB[] = "convertToSRGB";
inline constexpr char downscaleTo1x[] = "downscaleTo1x";
inline constexpr char alsoSave1x[] = "alsoSave1x";
inline constexpr char hideDesktopIcons[] = "hideDesktopIcons";
inline constexpr char editorAlwaysOnTop[] = "editorAlwaysOnTop";
inline constexpr char largerWindow[] = "largerWindow";
inline constexpr char editorSidebarHidden[] = "editorSidebarHidden";
inline constexpr char recordingAt1x[] = "recordingAt1x";
inline constexpr char recordingSystemAudio[] = "recordingSystemAudio";
inline constexpr char recordingMicrophone[] = "recordingMicrophone";
inline constexpr char recordingWebcam[] = "recordingWebcam";
inline constexpr char recordingShowsKeystrokes[] = "recordingShowsKeystrokes";
inline constexpr char agentsManageBackgrounds[] = "agentsManageBackgrounds";
// JSON documents, stored as their JSON text.
inline constexpr char lastPresentation[] = "lastPresentation";
inline constexpr char defaultPresentation[] = "defaultPresentation"; // older, read only
inline constexpr char presentationPresets[] = "presentationPresets";
inline constexpr char recordingPresets[] = "recordingPresets";
inline constexpr char recordingStyle[] = "recordingStyle"; // older, read only
inline constexpr char stylePresets[] = "stylePresets";
inline constexpr char recentBackgroundColors[] = "recentBackgroundColors";
} // namespace SettingsKey

// Carries the process-wide settings notices as Qt signals. Emitted synchronously on the
// writing thread; observers that touch widgets connect with Qt::QueuedConnection.
class SettingsNotifier : public QObject {
    Q_OBJECT
public:
    static SettingsNotifier& shared();

signals:
    // ZorvShortcutsChanged: a shortcut was stored (or cleared).
    void shortcutsChanged();
    // The settings file couldn't be read or written, for the first time in this process
    // (SettingsFile::firstProblem says why).
    void fileProblem();
};

// The one settings store (each subsystem reads its keys through a typed view of its own): an INI file at
// $XDG_CONFIG_HOME/Zorv/Zorvik.conf read through QSettings. Defaults are registered in memory at every start and never
// written, so a user who never changed a setting reads the running version's defaults. Every write reaches the file at
// once. All functions are thread-safe.
//
// A value read is, in order: the value stored in the file (when it converts to the asked
// type), else the registered default, else false, 0, 0.0 or nothing.
class Settings {
public:
    // The settings file; created with its folder on the first write.
    static QString filePath();
    // Points the store at another file (tests and tools); the registration is kept.
    static void useFile(const QString& path);

    // Registers the 24 plain keys and the 14 "shortcut." keys. Idempotent.
    static void registerDefaults();
    // Registers one more default, such as a sidebar section's collapsed state.
    static void registerDefault(QAnyStringView key, const QVariant& value);
    // Forgets every registered default (tests; the agent server never registers).
    static void clearRegisteredDefaults();
    static QVariant registeredDefault(QAnyStringView key);

    // Re-reads the file so that changes another process made a moment ago are seen.
    static void refresh();

    // Whether the file holds a value for the key (registered defaults don't count).
    static bool contains(QAnyStringView key);
    static void remove(QAnyStringView key);

    static bool boolValue(QAnyStringView key);
    static std::int64_t intValue(QAnyStringView key);
    static double doubleValue(QAnyStringView key);
    static std::optional<QString> stringValue(QAnyStringView key);
    static QStringList stringListValue(QAnyStringView key);
    // The JSON text stored under a JSON-valued key; nothing when absent.
    static std::optional<std::string> jsonText(QAnyStringView key);

    // `refresh()` and then the read: for a process that only reads a setting another process
    // writes (the agent server's "agentsManageBackgrounds").
    static bool freshBool(QAnyStringView key);
    // Why the settings file exists but can't be read (no regular file, not readable, absurdly
    // large); nothing when it can be, or when there is none.
    static std::optional<QString> fileProblem();

    static void setBool(QAnyStringView key, bool value);
    static void setInt(QAnyStringView key, std::int64_t value);
    static void setDouble(QAnyStringView key, double value);
    static void setString(QAnyStringView key, const QString& value);
    static void setStringList(QAnyStringView key, const QStringList& value);
    static void setJsonText(QAnyStringView key, const std::string& json);

    // Enumerations stored as raw text: the case whose raw value equals the stored text
    // exactly, else `fallback`.
    template <class E> static E enumValue(QAnyStringView key, E fallback)
    {
        const std::optional<QString> text = stringValue(key);
        if (!text)
            return fallback;
        return fromRaw<E>(text->toStdString()).value_or(fallback);
    }

    // --- helpers of the typed views that each subsystem keeps over this store ---------------
    // The stored whole number held to low … high.
    static std::int64_t clampedInt(QAnyStringView key, std::int64_t low, std::int64_t high);
    // The stored text when it is exactly one of `allowed`, else the first of them.
    static std::string_view oneOf(QAnyStringView key, std::initializer_list<std::string_view> allowed);
    // Writes a JSON document under the key (removes the key when `json` is absent), first
    // keeping stored data that `decodes` rejects under "<key>.unreadable-<time>" with a log
    // line, so a damaged document is never silently lost.
    static void replaceJsonDocument(
        const char* key, const std::optional<std::string>& json, const std::function<bool(std::string_view)>& decodes);

    // The action's shortcut; nothing when the stored text is empty or doesn't decode.
    static std::optional<Shortcut> shortcut(HotkeyAction action);
    // Stores the shortcut's text form ("" for none) and then emits shortcutsChanged.
    static void setShortcut(const std::optional<Shortcut>& shortcut, HotkeyAction action);
};

} // namespace zorv
