/*
 * Reads both history limits through Settings::clampedInt, so a stored value outside its range
 * comes back pinned to the nearest bound.
 */
#include "ZorvApp/history/HistorySettings.h"

#include "ZorvApp/base/Settings.h"

namespace zorv {

int HistorySettings::historyLimit()
{
    return static_cast<int>(Settings::clampedInt(SettingsKey::historyLimit, 1, 1000));
}

int HistorySettings::recordingHistoryLimit()
{
    return static_cast<int>(Settings::clampedInt(SettingsKey::recordingHistoryLimit, 1, 100));
}

} // namespace zorv
