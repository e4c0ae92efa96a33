#pragma once

// Pictures compared pixel by pixel with an expected picture kept in the source tree. A failure
// writes <name>.actual.png and <name>.diff.png into "reference-failures" beside the test program
// in the build tree (the source tree only ever gets expected pictures); with ZUVO_UPDATE_IMAGES
// set the expected picture is rewritten instead (`./run test --update-images`).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"

namespace reference_image {

// Labels draw the same wherever the same packages are installed only with one font file: the
// font configuration of this process is pinned to it, in `folder` (made here). Call before
// anything reads the configuration.
inline const char* const kFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
inline void pinFonts(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path conf = folder / "fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>"
                        << "<dir>/usr/share/fonts/truetype/wqy</dir><cachedir>"
                        << (folder / "fc-cache").string() << "</cachedir></fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
}

// A test program whose comparisons must all see the pinned font registers this once, at static
// initialisation: the configuration is read once per process, so it is pinned before the first
// test runs, whichever test that is.
class PinnedFonts : public ::testing::Environment {
  public:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("zuvo-fonts-" + std::to_string(static_cast<long>(::getpid())));
        pinFonts(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

  private:
    std::filesystem::path folder_;
};

// Where failing comparisons leave their pictures: beside the running test program, which lives
// in the build tree.
inline std::filesystem::path failureDir() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path base =
        ec ? std::filesystem::temp_directory_path() : program.parent_path();
    return base / "reference-failures";
}

inline int channelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

inline bool readPng(const std::filesystem::path& path, gfx::Bitmap& out) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    return !bytes.empty() && gfx::decodeImage(bytes.data(), bytes.size(), out);
}

// The expected picture faded to grey, with every differing pixel in red.
inline gfx::Bitmap differenceImage(const gfx::Bitmap& expected, const gfx::Bitmap& actual,
                                   int tolerance) {
    gfx::Bitmap diff;
    diff.allocPixels(gfx::PixelFormat::kARGB8888, actual.width(), actual.height());
    for (int y = 0; y < actual.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(diff.row(y));
        for (int x = 0; x < actual.width(); ++x) {
            const uint32_t e = expected.getColor(x, y), a = actual.getColor(x, y);
            if (channelDistance(e, a) > tolerance) {
                row[x] = 0xFFFF0000;
            } else {
                const uint32_t grey =
                    (((e >> 16) & 0xFF) + ((e >> 8) & 0xFF) + (e & 0xFF)) / 3 / 2 + 128;
                row[x] = 0xFF000000 | grey << 16 | grey << 8 | grey;
            }
        }
    }
    return diff;
}

// Empty when `frame` matches `dir`/`name`.png: at most `outliers` pixels may differ in a
// channel by more than `tolerance`. Otherwise what differs, and where the pictures were written.
inline std::string compare(const gfx::Bitmap& frame, const std::filesystem::path& dir,
                           const std::string& name, int tolerance, int outliers) {
    const std::filesystem::path expectedPath = dir / (name + ".png");
    const std::filesystem::path failures = failureDir();
    const std::filesystem::path actualPath = failures / (name + ".actual.png");
    const std::filesystem::path diffPath = failures / (name + ".diff.png");
    std::error_code ec;
    std::filesystem::remove(actualPath, ec);
    std::filesystem::remove(diffPath, ec);
    if (std::getenv("ZUVO_UPDATE_IMAGES") != nullptr) {
        if (!gfx::writePng(frame, expectedPath.string()))
            return "cannot write " + expectedPath.string();
        std::cout << "updated " << expectedPath.string() << "\n";
        return {};
    }
    gfx::Bitmap expected;
    if (!readPng(expectedPath, expected))
        return "no expected picture " + expectedPath.string() +
               " (./run test --update-images writes it)";
    const bool sameSize = expected.width() == frame.width() && expected.height() == frame.height();
    int differing = 0, worst = 0;
    for (int y = 0; sameSize && y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const int d = channelDistance(expected.getColor(x, y), frame.getColor(x, y));
            worst = std::max(worst, d);
            if (d > tolerance) ++differing;
        }
    if (sameSize && differing <= outliers) return {};
    std::filesystem::create_directories(failures, ec);
    gfx::writePng(frame, actualPath.string());
    if (sameSize) gfx::writePng(differenceImage(expected, frame, tolerance), diffPath.string());
    std::ostringstream out;
    out << name << ": " << differing << " pixels differ by more than " << tolerance << " (at most "
        << outliers << " may)"
        << " (worst " << worst << ")" << (sameSize ? "" : ", or the size differs") << "; see "
        << actualPath.string() << (sameSize ? " and " + diffPath.string() : std::string());
    return out.str();
}

}  // namespace reference_image
