#pragma once

// Junction pictures: a process-wide cache of PNG files in one folder. The service sends WebP;
// a missing picture is downloaded on a thread of its own and converted once.

#include <cstdio>
#include <iosfwd>
#include <map>
#include <string>

struct WebPDecBuffer;

namespace norvi::map::naviengine {

class GarminGenerator {
  public:
    GarminGenerator(const std::string& dir, const std::string& version);

    // 0 ready (path set), 1 being downloaded or failed earlier, 2 download started now.
    int Check(const std::string& url, std::string& path);
    int StartDownload(const std::string& url);
    static void* downloadGarmin(void* arg);
    int listFile(const std::string& dir, const std::string& extensions);
    static int DecodeToPng(const std::string& path, std::iostream& stream);
    static bool WritePNG(FILE* file, const WebPDecBuffer* buffer);

    // Forgets the cache so that the next construction scans the folder again (a new process).
    static void ResetCache();
    // Waits until no picture is being downloaded, at most `seconds`; true when none is. A run on
    // the manual clock drives on faster than a download on real time comes in.
    static bool WaitForDownloads(double seconds);

    static std::string& strDir;
    static std::string& picVersion;
    static std::map<std::string, std::string>& mapState;
    static bool bCheckedCache;
};

}  // namespace norvi::map::naviengine
