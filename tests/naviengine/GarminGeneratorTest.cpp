// Junction pictures: WebP from the service becomes a PNG in the cache folder, once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/encode.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/model/GarminGenerator.h"
#include "tests/fixtures/FifoRelease.h"
#include "tests/naviengine/TestFolder.h"
#include "tools/fakes/FakeRouteService.h"

namespace {

using namespace norvi::map::naviengine;
namespace fs = std::filesystem;

std::string Webp(int width, int height, bool alpha) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * (alpha ? 4 : 3), 0x80);
    uint8_t* out = nullptr;
    const size_t size = alpha
                            ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &out)
                            : WebPEncodeLosslessRGB(pixels.data(), width, height, width * 3, &out);
    std::string bytes(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    return bytes;
}

struct PngHeader {
    uint32_t width = 0, height = 0;
    int colourType = -1;
};

PngHeader ReadPngHeader(const std::string& path) {
    const std::string b = navitest::ReadWholeFile(path);
    PngHeader h;
    if (b.size() < 26 || b.compare(1, 3, "PNG") != 0) return h;
    auto be = [&](size_t at) {
        return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
               (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
    };
    h.width = be(16);
    h.height = be(20);
    h.colourType = uint8_t(b[25]);
    return h;
}

class GarminGeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = (fs::temp_directory_path() / ("garmin-" + std::to_string(getpid()))).string() + "/";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        GarminGenerator::ResetCache();
        DataFetcher::failurePauseMs = 0;
    }
    void TearDown() override {
        GarminGenerator::ResetCache();
        fs::remove_all(dir_);
    }
    // Asks until the picture is ready (bounded).
    int WaitReady(GarminGenerator& g, const std::string& url, std::string& path) {
        int r = 1;
        for (int i = 0; i < 500 && (r = g.Check(url, path)) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return r;
    }
    std::string dir_;
};

TEST_F(GarminGeneratorTest, DownloadsOnceAndAnswersWithAPngOfTheSameSize) {
    routefixtures::FakeRouteService service;
    const std::string webp = Webp(7, 5, false);
    service.setReply("pics/", webp);
    DataFetcher::ClearDataSize();
    GarminGenerator g(dir_, "v1");
    EXPECT_EQ(navitest::ReadWholeFile(dir_ + "picVerConfig.config"), "v1\r\n");

    const std::string url = service.baseUrl() + "pics/junction_1.webp";
    std::string path;
    ASSERT_EQ(g.Check(url, path), 2);
    ASSERT_EQ(WaitReady(g, url, path), 0);
    EXPECT_EQ(path, dir_ + "junction_1.png");
    DataSize moved;
    DataFetcher::GetDataSize(moved);
    EXPECT_GT(moved.pictureBytes, static_cast<int32_t>(webp.size())) << "body, headers, request";
    const PngHeader h = ReadPngHeader(path);
    EXPECT_EQ(h.width, 7u);
    EXPECT_EQ(h.height, 5u);
    EXPECT_EQ(h.colourType, 2) << "RGB without alpha";
    // The same name under another folder is the same picture.
    std::string again;
    EXPECT_EQ(g.Check("http://elsewhere/x/junction_1.webp", again), 0);
    EXPECT_EQ(again, path);

    service.setReply("pics/", Webp(4, 3, true));
    const std::string alphaUrl = service.baseUrl() + "pics/junction_2.webp";
    ASSERT_EQ(g.Check(alphaUrl, path), 2);
    ASSERT_EQ(WaitReady(g, alphaUrl, path), 0);
    EXPECT_EQ(ReadPngHeader(path).colourType, 6) << "RGBA with alpha";
    EXPECT_EQ(service.targets().size(), 2u) << "each picture is fetched once";
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_EQ(e.path().filename().string().find("GarminCache"), std::string::npos);
    }
}

TEST_F(GarminGeneratorTest, VersionDecidesWhetherCachedPicturesStay) {
    auto touch = [&](const std::string& name) { std::ofstream(dir_ + name) << "x"; };
    touch("old.png");
    touch("notes.txt");
    touch(".hidden.png");
    { GarminGenerator g(dir_, "v1"); }
    EXPECT_FALSE(fs::exists(dir_ + "old.png"));
    EXPECT_TRUE(fs::exists(dir_ + "notes.txt"));
    EXPECT_TRUE(fs::exists(dir_ + ".hidden.png"));

    touch("kept.png");
    GarminGenerator::ResetCache();
    GarminGenerator g(dir_, "v1");
    std::string path;
    EXPECT_EQ(g.Check("http://server/p/kept.webp", path), 0) << "same version: no download";
    EXPECT_EQ(path, dir_ + "kept.png");
}

std::vector<std::string>& WarningLines() {
    static std::vector<std::string> lines;
    return lines;
}

// A picture that does not decode leaves no file, and says so in the host's log, not on the
// terminal.
TEST_F(GarminGeneratorTest, APictureThatDoesNotDecodeLeavesNoFile) {
    WarningLines().clear();
    SetNaviConsoleWriter([](NaviConsoleLevel level, const std::string& line) {
        if (level == NaviConsoleLevel::kWarning) WarningLines().push_back(line);
    });
    std::stringstream broken("RIFF....WEBPVP8 this is not a picture");
    std::stringstream empty;
    EXPECT_EQ(GarminGenerator::DecodeToPng(dir_ + "broken.png", broken), kNaviBadReply);
    EXPECT_EQ(GarminGenerator::DecodeToPng(dir_ + "empty.png", empty), kNaviBadReply);
    SetNaviConsoleWriter(nullptr);
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_EQ(WarningLines(),
              (std::vector<std::string>{"Decoding of " + dir_ + "broken.png failed.",
                                        dir_ + "empty.png Unzip Error"}));
}

// A junction picture larger than the screen is refused on its header's word, before a pixel is
// decoded; one that fills the screen is converted.
TEST_F(GarminGeneratorTest, APictureLargerThanTheScreenIsRefusedFromItsHeader) {
    const struct {
        int width, height;
        int result;
    } sizes[] = {
        {640, 1136, 0}, {1136, 640, 0}, {1137, 2, kNaviBadReply}, {900, 900, kNaviBadReply}};
    for (const auto& size : sizes) {
        std::stringstream picture(Webp(size.width, size.height, false));
        const std::string png = dir_ + "picture.png";
        ASSERT_EQ(GarminGenerator::DecodeToPng(png, picture), size.result)
            << size.width << "x" << size.height;
        EXPECT_EQ(fs::exists(png), size.result == 0);
        fs::remove(png);
    }
    // 32 bytes that claim 16383 pixels a side: refused at once.
    const char claim[32] = {'R', 'I', 'F',    'F',    24,     0,      0,     0,  'W',
                            'E', 'B', 'P',    'V',    'P',    '8',    'L',   12, 0,
                            0,   0,   '\x2F', '\xFE', '\xBF', '\xFF', '\x0F'};
    std::stringstream claimed(std::string(claim, sizeof claim));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(GarminGenerator::DecodeToPng(dir_ + "claimed.png", claimed), kNaviBadReply);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_TRUE(fs::is_empty(dir_));
}

// The cache's version file with a folder or a FIFO in its place is never waited on: it is named
// in the host's log and the cache it speaks for is taken as out of date.
TEST_F(GarminGeneratorTest, AVersionFileThatIsNoFileIsNamedAndTheCacheStartsAnew) {
    const std::string config = dir_ + "picVerConfig.config";
    for (const char* kind : {"a folder", "a FIFO"}) {
        SCOPED_TRACE(kind);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        GarminGenerator::ResetCache();
        std::ofstream(dir_ + "old.png") << "x";
        if (kind == std::string("a folder")) fs::create_directories(config);
        if (kind == std::string("a FIFO")) {
            ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
        }
        WarningLines().clear();
        SetNaviConsoleWriter([](NaviConsoleLevel level, const std::string& line) {
            if (level == NaviConsoleLevel::kWarning) WarningLines().push_back(line);
        });
        {
            // One releases a read of the FIFO, the other a write to it.
            fixtures::FifoRelease reads(config), writes(config, true);
            GarminGenerator g(dir_, "v1");
            EXPECT_FALSE(reads.fired() || writes.fired()) << "waited on the FIFO";
        }
        SetNaviConsoleWriter(nullptr);
        EXPECT_FALSE(fs::exists(dir_ + "old.png"));
        ASSERT_FALSE(WarningLines().empty());
        EXPECT_EQ(WarningLines()[0].rfind("picture cache version not read: " + config, 0), 0u)
            << WarningLines()[0];
    }
}

// A picture is written aside under a name of its own and renamed: a FIFO left at a scratch name
// an earlier build used is never opened, and the picture is made.
TEST_F(GarminGeneratorTest, APictureIsMadeWithoutOpeningWhatStandsBesideIt) {
    const std::string png = dir_ + "picture.png";
    ASSERT_EQ(::mkfifo((png + ".part").c_str(), 0600), 0);
    std::stringstream picture(Webp(8, 8, false));
    {
        fixtures::FifoRelease release(png + ".part", true);
        EXPECT_EQ(GarminGenerator::DecodeToPng(png, picture), 0);
        EXPECT_FALSE(release.fired()) << "waited on the FIFO";
    }
    ASSERT_TRUE(fs::is_regular_file(png));
    EXPECT_EQ(ReadPngHeader(png).width, 8u);
}

}  // namespace
