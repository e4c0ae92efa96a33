#pragma once

#include <functional>

class NQEThreadUtil {
  public:
    // On the main thread the work runs at once; from any other thread it is queued on the main
    // queue, after what that thread queued before.
    static void runOnUIThread(std::function<void()> work);
};
