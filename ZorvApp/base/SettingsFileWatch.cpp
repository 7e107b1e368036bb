/*
 * Watches the settings file and its folder, restarts a 100 ms single-shot timer on each change,
 * and only on its timeout re-reads the store and emits changed(), so a burst of writes gives one
 * re-read.
 */
#include "ZorvApp/base/SettingsFileWatch.h"

#include "ZorvApp/base/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace zorv {

SettingsFileWatch::SettingsFileWatch(QObject* parent)
    : QObject(parent)
{
    settle_.setSingleShot(true);
    settle_.setInterval(100);
    connect(&settle_, &QTimer::timeout, this, [this] {
        rewatch();
        Settings::refresh();
        emit changed();
    });
    auto onChange = [this] { settle_.start(); };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, onChange);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, onChange);
    // Watching the folder catches a file that is created, or replaced by a rename.
    QDir().mkpath(QFileInfo(Settings::filePath()).absolutePath());
    rewatch();
}

void SettingsFileWatch::rewatch()
{
    const QFileInfo file(Settings::filePath());
    if (!watcher_.directories().contains(file.absolutePath()))
        watcher_.addPath(file.absolutePath());
    // QFileSystemWatcher stops watching a renamed or removed file, so every settle adds it back; a
    // missing file is left to the folder watch.
    if (file.exists() && !watcher_.files().contains(file.absoluteFilePath()))
        watcher_.addPath(file.absoluteFilePath());
}

} // namespace zorv
