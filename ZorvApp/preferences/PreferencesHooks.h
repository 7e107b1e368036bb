#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zorv {

// What the preferences window and its panes need of other subsystems, handed to the window at
// construction by the composition root. Unset hooks do nothing (tests set only what they look
// at). Main thread only.
struct PreferencesHooks {
    // Deletes what is beyond the stored limit.
    std::function<void()> pruneHistory;
    std::function<void()> pruneRecordings;
    // How many entries there are now.
    std::function<int()> historyCount;
    std::function<int()> recordingCount;
    // Asks before a change deletes entries; true to go ahead. Unset: a question box.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirmDelete;
    // The panes other subsystems make; unset gives the built-in stand-in.
    std::function<QWidget*()> makeBackgroundsPane;
    std::function<QWidget*()> makeAgentsPane;
};

} // namespace zorv
