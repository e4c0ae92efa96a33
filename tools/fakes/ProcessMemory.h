#pragma once

// The process's resident memory, for tests that show a transfer's memory stays bounded.
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZUVO_FIXTURES_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZUVO_FIXTURES_SANITIZED 1
#endif
#endif

namespace fixtures {

// Under AddressSanitizer a freed block stays resident in its quarantine and every block carries
// red zones; under ThreadSanitizer each block has shadow memory beside it and freed blocks are
// slow to go back. So a peak counts each buffer a transfer ever freed as well as those it holds.
// What a bound on memory shows there is that nothing grows with the bytes sent, within this
// slack.
#ifdef ZUVO_FIXTURES_SANITIZED
inline constexpr double kResidentSlack = 4;
#else
inline constexpr double kResidentSlack = 1;
#endif

inline double statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string name = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0) return std::stod(line.substr(name.size())) * 1024;
    return 0;
}

// Resident now (VmRSS), and the peak since the last restartPeak (VmHWM).
inline double residentBytes() {
    return statusBytes("VmRSS");
}
inline double peakBytes() {
    return statusBytes("VmHWM");
}
// Starts a new peak from what is resident now.
inline void restartPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace fixtures
