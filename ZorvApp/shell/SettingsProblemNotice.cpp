#include "ZorvApp/shell/SettingsProblemNotice.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/SettingsFile.h"

namespace zorv {

SettingsProblemNotice::SettingsProblemNotice(Dialogs::Alert alert)
    : alert_(std::move(alert))
{
    // Failures are noted on whatever thread touches the settings, often in the middle of other
    // work: the alert waits for the event loop.
    connect(&SettingsNotifier::shared(), &SettingsNotifier::fileProblem, this, &SettingsProblemNotice::tell,
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &SettingsProblemNotice::tell, Qt::QueuedConnection);
}

void SettingsProblemNotice::tell()
{
    if (told_ || !alert_)
        return;
    const std::optional<SettingsFile::Problem> problem = SettingsFile::firstProblem();
    if (!problem)
        return;
    told_ = true;
    alert_(problem->summary, problem->detail, { QStringLiteral("OK") });
}

} // namespace zorv
