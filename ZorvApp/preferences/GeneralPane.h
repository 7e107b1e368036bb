#pragma once

#include "ZorvApp/preferences/PreferencesHooks.h"
#include "ZorvApp/preferences/PrefsPane.h"

#include <QComboBox>

#include <cstdint>
#include <initializer_list>

namespace zorv {

// What happens after every capture, how much history is kept, and launch at startup.
class GeneralPane : public PrefsPane {
    Q_OBJECT
public:
    // `hooks`: how many entries there are, the pruning and the question before it.
    explicit GeneralPane(PreferencesHooks hooks = {}, QWidget* parent = nullptr);

    QCheckBox* launchAtStartup() const { return launch_; }
    QComboBox* historyPicker() const { return history_; }
    QComboBox* recordingsPicker() const { return recordings_; }

    // The limit a picker shows for a stored value: the value clamped to low … high when it is
    // one of the choices, else the fallback choice.
    static int shownLimit(
        std::int64_t stored, std::int64_t low, std::int64_t high, std::initializer_list<int> choices, int fallback);

private:
    // Stores the limit and prunes, after asking when that deletes entries. False when the user
    // kept what there is.
    bool changeLimit(const char* key, int limit, int low, int high, bool recordings);

    const PreferencesHooks hooks_;
    QCheckBox* launch_ = nullptr;
    QComboBox* history_ = nullptr;
    QComboBox* recordings_ = nullptr;
};

} // namespace zorv
