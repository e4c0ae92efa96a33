#pragma once

#include "mapengine/utility/core/String.h"

namespace zedor::core {

class System {
  public:
    // Wall-clock milliseconds since 1970.
    static long long currentTimeMillis();
    // The calling thread's stack, innermost first, one "  at:<symbol>\n" line per frame;
    // empty when the frames cannot be symbolised.
    static String currentCallStack();
    // Logs the stack as debug lines of the engine's log; when the frames cannot be symbolised
    // it says so and logs the bare addresses instead.
    static void printCallStack();
};

namespace detail {
// printCallStack's lines for the given frames; symbols may be null (symbolisation failed).
void printFrames(void* const* frames, int count, char** symbols);
}  // namespace detail

}  // namespace zedor::core
