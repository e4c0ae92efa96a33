#include "mapengine/framework/base/Check.h"

#include <atomic>
#include <string>

#include "mapengine/utility/utils/Logger.h"

namespace framework {
namespace {

void defaultReport(const char* function, const char* source, const char* expression) {
    std::string message = std::string(function) + "," + source + "," + expression;
    zedor::utils::logger::error("Assert", message);
}

std::atomic<CheckHandler> g_handler{&defaultReport};

}  // namespace

CheckHandler setCheckHandler(CheckHandler handler) {
    return g_handler.exchange(handler ? handler : &defaultReport);
}

void reportCheck(const char* function, const char* source, const char* expression) {
    g_handler.load()(function, source, expression);
}

}  // namespace framework
