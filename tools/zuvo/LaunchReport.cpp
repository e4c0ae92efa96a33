#include "tools/zuvo/LaunchReport.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tools {

namespace {

// Mesa's software rasteriser and what it loads: the driver, its shared gallium core, LLVM for
// its shader compiler, and the GL dispatch libraries.
bool isGlDriver(const std::string& path) {
    for (const char* part :
         {"/dri/", "libgallium", "libLLVM", "libGL", "libEGL", "libglapi", "libOSMesa", "libgbm"})
        if (path.find(part) != std::string::npos) return true;
    return false;
}

// Seconds the process has run, from its start time in /proc (clock ticks since boot).
double secondsSinceStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Field 22 of the line, the 20th after the command's name (the state is the first).
    for (int i = 0; i < 19 && fields >> field; ++i) {
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return -1;
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    return double(boot.tv_sec) + boot.tv_nsec / 1e9 - double(ticks) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

PrivateMemory privateMemory() {
    PrivateMemory m;
    std::ifstream in("/proc/self/smaps");
    std::string line, path;
    long long size = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // A mapping's first line: "start-end perms offset dev inode [path]".
        if (line.find('-') < line.find(' ') && !std::isupper(static_cast<unsigned char>(line[0]))) {
            std::istringstream f(line);
            std::string range, perms, offset, dev, inode;
            f >> range >> perms >> offset >> dev >> inode;
            path.clear();
            std::getline(f >> std::ws, path);
            continue;
        }
        if (std::sscanf(line.c_str(), "Size: %lld kB", &size) == 1) {
            if (isGlDriver(path)) m.glDriverMappedKB += size;
            continue;
        }
        long long kb = 0;
        if (std::sscanf(line.c_str(), "Anonymous: %lld kB", &kb) != 1) continue;
        if (isGlDriver(path))
            m.glDriverKB += kb;
        else
            m.ourKB += kb;
        if (path == "[heap]") m.heapKB += kb;
    }
    return m;
}

std::string launchReport(std::chrono::steady_clock::time_point complete) {
    const auto now = std::chrono::steady_clock::now();
    const double ago = std::chrono::duration<double>(now - complete).count();
    const double monotonic = std::chrono::duration<double>(complete.time_since_epoch()).count();
    const PrivateMemory m = privateMemory();
    char line[400];
    std::snprintf(line, sizeof line,
                  "launch: home page complete at monotonic %.6f s, %.3f s after the process "
                  "started; private memory %lld kB (heap %lld kB), software GL driver %lld kB "
                  "private of %lld kB mapped",
                  monotonic, secondsSinceStart() - ago, m.ourKB, m.heapKB, m.glDriverKB,
                  m.glDriverMappedKB);
    return line;
}

}  // namespace tools
