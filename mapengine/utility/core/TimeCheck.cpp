#include "mapengine/utility/core/TimeCheck.h"

#include "mapengine/utility/core/System.h"
#include "mapengine/utility/utils/Logger.h"

namespace framework {

TimeCheck::TimeCheck(const char* name)
    : start_(zedor::core::System::currentTimeMillis()), name_(name) {}

TimeCheck::~TimeCheck() {
    finish(zedor::core::System::currentTimeMillis() - start_);
}

void TimeCheck::finish(long long elapsedMs) {
    if (elapsedMs <= 1000) return;
    zedor::utils::logger::info("TimeCheck",
                               zedor::core::String(name_) + " spent:" + std::to_string(elapsedMs));
}

}  // namespace framework
