#pragma once

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>

#include <optional>

namespace zorv {

// The settings file stays an INI file as QSettings writes it, so older files and other writers
// keep working; it is only read more carefully. QSettings' own reader lets an unclosed double
// quote run on to the end of the file, so one damaged value would take every later line with it.
namespace SettingsFile {

// The INI format with the careful reader. Thread-safe.
QSettings::Format format();

// `text` without its damaged lines: each line whose quotes are still open where it ends is left
// out, and so is a section whose header is damaged. `dropped` receives what was left out.
QByteArray readable(const QByteArray& text, QList<QByteArray>* dropped = nullptr);

// A failure to read or write the settings file, told to the user in words they can act on.
struct Problem {
    QString summary; // "Zorvik couldn't read its settings"
    QString detail; // why, what it means for the session, and what to do about it

    bool operator==(const Problem&) const = default;
};

// The first failure to read or write the settings file in this process; nothing while there was
// none. Thread-safe.
std::optional<Problem> firstProblem();
// The file couldn't be read (`reading`) or written because of `reason` (a sentence naming the file
// and what to do): kept unless a failure came before, and then SettingsNotifier's fileProblem is
// emitted on the calling thread. Thread-safe.
void noteProblem(bool reading, const QString& reason);
// Forgets the failure noted (tests, which share a process).
void forgetProblem();
// `path` as the user knows it: under the home folder, starting with "~/".
QString shownPath(const QString& path);

// Before the first write over a file that could not be read whole: copies it aside to
// "<file>.unreadable-<time>" and logs where, so the write loses nothing the user could still
// recover. The copy's path, when one was made. Thread-safe.
std::optional<QString> setAsideIfDamaged(const QString& path);

} // namespace SettingsFile
} // namespace zorv
