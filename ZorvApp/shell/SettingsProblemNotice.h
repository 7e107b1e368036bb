#pragma once

#include "ZorvApp/base/Dialogs.h"

#include <QObject>

namespace zorv {

// Tells the user, once in the process's life, that the settings file couldn't be read or saved,
// why, and what to do; meanwhile changes hold for the session. Main thread only.
class SettingsProblemNotice : public QObject {
public:
    // Tells a failure noted before, soon, and one noted later when it comes.
    explicit SettingsProblemNotice(Dialogs::Alert alert);

    // Tells the failure noted, when there is one not yet told.
    void tell();

private:
    Dialogs::Alert alert_;
    bool told_ = false;
};

} // namespace zorv
