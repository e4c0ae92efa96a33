#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ns {

// Called once when an exception escapes to the top of any thread: its name (the
// ns::Exception name, or the C++ type), its reason and the symbolised call stack. The
// process then aborts as before. Fatal signals stay with the engine's crash hook.
using UncaughtExceptionHandler = std::function<void(
    const std::string& name, const std::string& reason, const std::vector<std::string>& stack)>;

void setUncaughtExceptionHandler(UncaughtExceptionHandler handler);
UncaughtExceptionHandler uncaughtExceptionHandler();

// The calling thread's stack, one symbolised frame a line.
std::vector<std::string> callStackSymbols();

}  // namespace ns
