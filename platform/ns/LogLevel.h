#pragma once

#include "platform/ns/Log.h"

namespace ns {

// Which of the log's lines reach stderr: those of `least` and above (a sink installed with
// Log::setSink gets every line). Info and above unless the environment's ZUVO_LOG names
// another level: "debug", "info", "warning" or "error"; a program's --verbose asks for debug.
void setLogLevel(Log::Level least);
Log::Level logLevel();
// A program's terminal: unless ZUVO_LOG names a level, the engines' trace (they read ZUVO_LOG
// when they first write) stays off it and the program's own lines, info and above, stay on it.
void quietEnginesUnlessAsked();

}  // namespace ns
