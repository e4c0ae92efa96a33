#pragma once

// The process's resident memory, for tests that show a transfer's memory stays bounded.
#include <fstream>
#include <string>

namespace fixtures {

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
