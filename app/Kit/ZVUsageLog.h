#pragma once

#include <functional>

// Where the kit's controls report usage events. The shell connects the usage logger here at
// launch; until then events are only written to the log.
struct ZVUsageLog {
    using Sink = std::function<void(int event)>;
    // One log whose "event" field is the code, sent at once.
    static void sendEvenLogWithParam(int event);
    // Returns the previous sink; an empty sink restores the log-only default.
    static Sink setSink(Sink sink);
};
