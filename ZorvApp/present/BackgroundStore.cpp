#include "ZorvApp/present/BackgroundStore.h"

#include "ZorvApp/shell/Log.h"

namespace zorv {

BackgroundStore& BackgroundStore::shared()
{
    static BackgroundStore store;
    return store;
}

void BackgroundStore::watchOtherProcesses()
{
    logNotAvailable("watching background changes");
}

} // namespace zorv
