// The engine's traces (the request trace with its request lines, the guidance logs with every
// fix) are the owner's alone, also where an older run left the file open to everyone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/PrivateFile.h"
#include "naviengine/src/guidance/Logger.h"
#include "tests/fixtures/FifoRelease.h"
#include "tests/naviengine/TestFolder.h"
#include "tools/fakes/FakeRouteService.h"

namespace norvi::map::naviengine {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return unsigned(st.st_mode & 07777);
}

// A file as an older build left it: readable by all.
void leaveOpen(const fs::path& path) {
    std::ofstream(path) << "old";
    ::chmod(path.c_str(), 0644);
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PrivateFiles, TheRequestTraceAndTheGuidanceLogsAreOwnerOnly) {
    const fs::path dir = navitest::FreshTestFolder("private");
    routefixtures::FakeRouteService service;
    service.setReply("ok", "fine");
    DataFetcher::setUrlService(service.baseUrl());
    leaveOpen(dir / "NetLog.log");
    // Another name of the same file (another's, or a copy kept by a hard link) keeps what it holds.
    fs::create_hard_link(dir / "NetLog.log", dir / "kept");
    DataFetcher::SetTraceFolder(dir.string());
    std::stringstream s;
    unsigned long size = 0;
    int code = -1;
    EXPECT_EQ(DataFetcher::DoHttpGet(service.baseUrl() + "ok", &s, size, code), 0);
    DataFetcher::SetTraceFolder("");
    EXPECT_EQ(modeOf(dir / "NetLog.log"), 0600u);
    EXPECT_EQ(contentOf(dir / "kept"), "old") << "written in place";

    Logger::Init(dir.string() + "/", "dev-1");
    for (const char* name : {"gps", "mgps", "download", "navi"}) leaveOpen(dir / name);
    ASSERT_EQ(Logger::StartLog(), 0);
    for (const char* name : {"gps", "mgps", "download", "navi"})
        EXPECT_EQ(modeOf(dir / name), 0600u) << name;
    Logger::StopLog();
    Logger::Init("", "");
    fs::remove_all(dir);
}

// A folder, a FIFO or a link where the request trace goes is named in the host's log, never
// waited on nor followed: the request is made without a trace, and the file a link names keeps
// what it holds.
TEST(PrivateFiles, ATraceThatIsNoFileIsNamedNotWaitedOn) {
    static std::vector<std::string> warnings;
    SetNaviConsoleWriter([](NaviConsoleLevel level, const std::string& line) {
        if (level == NaviConsoleLevel::kWarning) warnings.push_back(line);
    });
    const fs::path dir = navitest::FreshTestFolder("private");
    routefixtures::FakeRouteService service;
    service.setReply("ok", "fine");
    DataFetcher::setUrlService(service.baseUrl());
    const fs::path trace = dir / "NetLog.log";
    DataFetcher::SetTraceFolder(dir.string());
    const fs::path theirs = dir / "theirs";
    std::ofstream(theirs) << "theirs";
    for (const char* kind : {"a folder", "a FIFO", "a link"}) {
        SCOPED_TRACE(kind);
        fs::remove_all(trace);
        if (kind == std::string("a folder")) fs::create_directories(trace);
        if (kind == std::string("a FIFO")) {
            ASSERT_EQ(::mkfifo(trace.c_str(), 0600), 0);
        }
        if (kind == std::string("a link")) fs::create_symlink(theirs, trace);
        warnings.clear();
        std::stringstream s;
        unsigned long size = 0;
        int code = -1;
        {
            fixtures::FifoRelease release(trace.string(), true);
            EXPECT_EQ(DataFetcher::DoHttpGet(service.baseUrl() + "ok", &s, size, code), 0);
            EXPECT_FALSE(release.fired()) << "waited on the FIFO";
        }
        EXPECT_EQ(s.str(), "fine");
        EXPECT_EQ(warnings,
                  std::vector<std::string>{"not written, no regular file: " + trace.string()});
        EXPECT_EQ(contentOf(theirs), "theirs");
    }
    DataFetcher::SetTraceFolder("");
    SetNaviConsoleWriter(nullptr);
    fs::remove_all(dir);
}

// A transfer that starts while another has the request trace open writes on through the same
// descriptor after the other's lines: neither is refused, and no line of either is lost.
TEST(PrivateFiles, ASecondOpenerOfTheTraceLosesNoLine) {
    static std::vector<std::string> warnings;
    SetNaviConsoleWriter([](NaviConsoleLevel level, const std::string& line) {
        if (level == NaviConsoleLevel::kWarning) warnings.push_back(line);
    });
    warnings.clear();
    const fs::path dir = navitest::FreshTestFolder("private");
    routefixtures::FakeRouteService service;
    service.setReply("ok", "fine");
    DataFetcher::setUrlService(service.baseUrl());
    DataFetcher::SetTraceFolder(dir.string());
    // The transfer under way, its trace open.
    FILE* first = OpenPrivateFile((dir / "NetLog.log").string());
    ASSERT_NE(first, nullptr);
    std::fputs("* the first transfer starts\n", first);
    std::stringstream s;
    unsigned long size = 0;
    int code = -1;
    EXPECT_EQ(DataFetcher::DoHttpGet(service.baseUrl() + "ok", &s, size, code), 0);
    std::fputs("* the first transfer ends\n", first);
    EXPECT_EQ(std::fclose(first), 0);
    DataFetcher::SetTraceFolder("");
    SetNaviConsoleWriter(nullptr);
    const std::string trace = contentOf(dir / "NetLog.log");
    const size_t starts = trace.find("* the first transfer starts\n");
    const size_t request = trace.find("> GET /naviservice/ok");
    const size_t ends = trace.find("* the first transfer ends\n");
    EXPECT_EQ(starts, 0u) << trace;
    EXPECT_NE(request, std::string::npos) << trace;
    EXPECT_NE(ends, std::string::npos) << trace;
    EXPECT_LT(request, ends) << trace;
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(modeOf(dir / "NetLog.log"), 0600u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace norvi::map::naviengine
