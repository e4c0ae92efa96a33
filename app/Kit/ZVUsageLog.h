#pragma once

#include <functional>

// Where the kit's controls report usage events: the usage logger, unless a sink is set (tests
// that watch the events set one).
struct ZVUsageLog {
    using Sink = std::function<void(int event)>;
    // One log whose "event" field is the code, sent at once.
    static void sendEvenLogWithParam(int event);
    // Returns the previous sink; an empty sink restores the usage logger.
    static Sink setSink(Sink sink);
};
