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

std::string launchReport(Moment complete, Moment firstPicture, Moment glDriverIn) {
    const auto now = std::chrono::steady_clock::now();
    const double started = secondsSinceStart();
    // Seconds after the process started, from a moment on the steady clock.
    const auto sinceStart = [&](Moment at) {
        return started - std::chrono::duration<double>(now - at).count();
    };
    const double monotonic = std::chrono::duration<double>(complete.time_since_epoch()).count();
    const PrivateMemory m = privateMemory();
    char line[500];
    int n = std::snprintf(
        line, sizeof line,
        "launch: home page complete at monotonic %.6f s, %.3f s after the process "
        "started; private memory %lld kB (heap %lld kB), software GL driver %lld "
        "kB private of %lld kB mapped",
        monotonic, sinceStart(complete), m.ourKB, m.heapKB, m.glDriverKB, m.glDriverMappedKB);
    if (firstPicture != Moment{} && glDriverIn != Moment{} && n > 0 && size_t(n) < sizeof line)
        std::snprintf(line + n, sizeof line - size_t(n),
                      "; first picture %.3f s, GL driver in %.3f s after the process started",
                      sinceStart(firstPicture), sinceStart(glDriverIn));
    return line;
}

}  // namespace tools
