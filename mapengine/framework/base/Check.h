#pragma once

// Programming-error checks of the framework. A failed check is reported with the function, the
// source it sits in and the failed expression, and the caller then carries on along a safe path:
// malformed files and replies can reach these checks, so they must never bring the process down.
namespace framework {

using CheckHandler = void (*)(const char* function, const char* source, const char* expression);

// Replaces the reporter (null restores the default, which logs one error line). Returns the old
// one.
CheckHandler setCheckHandler(CheckHandler handler);
void reportCheck(const char* function, const char* source, const char* expression);

}  // namespace framework

// True when cond holds; otherwise reports `text` and yields false.
#define FW_CHECK(cond, text, source) \
    ((cond) ? true : (::framework::reportCheck(__func__, source, text), false))
