#include "mapengine/utility/utils/Performance.h"

#include <sys/time.h>

namespace VodizIva {

namespace {
long long nowMicros() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec;
}
}  // namespace

void Performance::begin() {
    begin_ = nowMicros();
}

void Performance::end() {
    end_ = nowMicros();
}

}  // namespace VodizIva
