#include "ZorvApp/history/HistoryServices.h"

namespace zorv {

// One process-wide instance, built on first call and shared by every caller.
HistoryServices& HistoryServices::shared()
{
    static HistoryServices services;
    return services;
}

} // namespace zorv
