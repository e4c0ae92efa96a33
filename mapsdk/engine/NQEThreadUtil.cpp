#include "mapsdk/engine/NQEThreadUtil.h"

#include "platform/dispatch/Queue.h"
#include "platform/ns/RunLoop.h"

void NQEThreadUtil::runOnUIThread(std::function<void()> work) {
    if (ns::isMainThread()) {
        work();
        return;
    }
    dispatch::mainQueue().async(std::move(work));
}
