#include "platform/phone/OnMain.h"

#include "platform/ns/RunLoop.h"

namespace platform::detail {

void onMain(std::function<void()> fn) {
    if (ns::isMainThread()) {
        fn();
    } else {
        ns::RunLoop::main().post(std::move(fn));
    }
}

}  // namespace platform::detail
