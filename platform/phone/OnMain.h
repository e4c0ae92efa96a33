#pragma once

#include <functional>

namespace platform::detail {

// Runs `fn` at once on the main thread, else posts it there.
void onMain(std::function<void()> fn);

}  // namespace platform::detail
