/*
 * Holds one PreferencesHooks for the process, created empty on first use.
 */
#include "ZorvApp/preferences/PreferencesHooks.h"

namespace zorv {

PreferencesHooks& PreferencesHooks::shared()
{
    static PreferencesHooks hooks;
    return hooks;
}

} // namespace zorv
