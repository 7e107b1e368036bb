#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace zorv {

// Notices when the settings file is changed from outside this process (edited by hand, or
// written by another copy of the program), re-reads it and says so. Main thread only.
class SettingsFileWatch : public QObject {
    Q_OBJECT
public:
    explicit SettingsFileWatch(QObject* parent = nullptr);

signals:
    // The store has re-read the file.
    void changed();

private:
    void rewatch();

    QFileSystemWatcher watcher_;
    // Editors write in several steps; one re-read follows a burst of changes.
    QTimer settle_;
};

} // namespace zorv
