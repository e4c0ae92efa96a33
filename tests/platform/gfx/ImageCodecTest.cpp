// Decoders of outside bytes: round trips through our PNG encoder and the reference JPEG and
// WebP encoders, and damaged input reported as failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/Paint.h"
#include "platform/ns/Files.h"
#include "tests/fixtures/FifoRelease.h"
#include "tools/imagewriter/ImageWriters.h"

namespace gfx {
namespace {

using Bytes = std::vector<uint8_t>;

using fixtures::encodeJpeg;
using fixtures::encodeWebp;
using fixtures::premultipliedBitmap;
using fixtures::ramp;

Bytes encodedPng(const Bytes& rgba, int w, int h) {
    Bytes out;
    EXPECT_TRUE(encodePng(premultipliedBitmap(rgba, w, h), out));
    return out;
}

int maxDifference(const Bitmap& a, const Bitmap& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width() * 4; ++x) {
            worst = std::max(worst, std::abs(int(a.row(y)[x]) - int(b.row(y)[x])));
        }
    }
    return worst;
}

constexpr int kW = 24, kH = 16;

TEST(ImageCodec, RoundTripsThroughEachEncoder) {
    const struct {
        const char* name;
        Bytes bytes;
        bool alpha;
        int tolerance;
        ImageFormat format;
    } cases[] = {
        {"our PNG", encodedPng(ramp(kW, kH, true), kW, kH), true, 1, ImageFormat::kPng},
        {"lossless WebP", encodeWebp(ramp(kW, kH, true), kW, kH, true), true, 0,
         ImageFormat::kWebp},
        {"lossy WebP", encodeWebp(ramp(kW, kH, false), kW, kH, false), false, 40,
         ImageFormat::kWebp},
        {"JPEG", encodeJpeg(ramp(kW, kH, false), kW, kH, 95, false), false, 24, ImageFormat::kJpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sniffImageFormat(c.bytes.data(), c.bytes.size()), c.format);
        Bitmap decoded;
        std::string error;
        ASSERT_TRUE(decodeImage(c.bytes.data(), c.bytes.size(), decoded, &error)) << error;
        EXPECT_EQ(decoded.format(), PixelFormat::kARGB8888);
        ASSERT_EQ(decoded.width(), kW);
        ASSERT_EQ(decoded.height(), kH);
        EXPECT_LE(maxDifference(decoded, premultipliedBitmap(ramp(kW, kH, c.alpha), kW, kH)),
                  c.tolerance);
    }
}

TEST(ImageCodec, DecodesPremultiplied) {
    Bytes px = {255, 128, 0, 128};
    const Bytes png = encodedPng(px, 1, 1);
    Bitmap b;
    ASSERT_TRUE(decodePng(png.data(), png.size(), b));
    const uint8_t* p = b.row(0);
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_NEAR(p[1], 64, 1);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 128);
}

TEST(ImageCodec, GrayJpegDecodesToGreyPixels) {
    const Bytes jpeg = encodeJpeg(ramp(kW, kH, false), kW, kH, 95, true);
    Bitmap b;
    ASSERT_TRUE(decodeJpeg(jpeg.data(), jpeg.size(), b));
    const Argb c = b.getColor(5, 8);
    EXPECT_EQ(redOf(c), greenOf(c));
    EXPECT_EQ(blueOf(c), greenOf(c));
    EXPECT_NEAR(int(greenOf(c)), 8 * 255 / (kH - 1), 6);
}

TEST(ImageCodec, EncodesEveryBitmapFormat) {
    for (PixelFormat f :
         {PixelFormat::kA8, PixelFormat::kRGB565, PixelFormat::kARGB4444, PixelFormat::kARGB8888}) {
        Bitmap src;
        ASSERT_TRUE(src.allocPixels(f, 5, 3));
        src.eraseColor(0xFF336699);
        Bytes png;
        ASSERT_TRUE(encodePng(src, png));
        Bitmap back;
        ASSERT_TRUE(decodePng(png.data(), png.size(), back));
        EXPECT_EQ(back.getColor(4, 2), src.getColor(4, 2)) << int(f);
    }
    Bytes png;
    EXPECT_FALSE(encodePng(Bitmap(), png));
}

TEST(ImageCodec, WritesAPictureToItsPathRowByRowOrLeavesNothing) {
    namespace fs = std::filesystem;
    char folder[] = "/tmp/png-write-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    // Translucent rows too: the file holds straight colour, turned back from premultiplied.
    constexpr int kW = 7, kH = 5;
    const Bitmap src = premultipliedBitmap(ramp(kW, kH, true), kW, kH);
    Bytes png;
    ASSERT_TRUE(encodePng(src, png));
    Bitmap expected;
    ASSERT_TRUE(decodePng(png.data(), png.size(), expected));
    const auto image = Image::fromBitmap(src, 1);
    ASSERT_NE(image, nullptr);
    const std::function<bool(const std::string&)> writers[] = {
        [&](const std::string& path) { return writePng(src, path); },
        [&](const std::string& path) { return image->writePng(path); },
    };
    for (const auto& write : writers) {
        const std::string path = dir + "/picture.png";
        ASSERT_TRUE(write(path));
        const auto bytes = ns::files::readAll(path);
        ASSERT_TRUE(bytes);
        Bitmap back;
        ASSERT_TRUE(decodePng(bytes->data(), bytes->size(), back));
        ASSERT_EQ(back.width(), kW);
        EXPECT_EQ(maxDifference(back, expected), 0);
        // A folder in the way, or no folder at all: false, and no half-written file is left.
        fs::create_directory(dir + "/taken.png");
        EXPECT_FALSE(write(dir + "/taken.png"));
        EXPECT_FALSE(write(dir + "/missing/picture.png"));
        EXPECT_FALSE(fs::exists(dir + "/taken.png.tmp"));
        // A FIFO left where the temporary goes is not waited on.
        ASSERT_EQ(::mkfifo((path + ".tmp").c_str(), 0600), 0);
        {
            fixtures::FifoRelease release(path + ".tmp", true);
            EXPECT_TRUE(write(path));
            EXPECT_FALSE(release.fired());
        }
        EXPECT_TRUE(fs::is_regular_file(path));
    }
    fs::remove_all(dir);
}

struct Encoded {
    const char* name;
    Bytes bytes;
};

std::vector<Encoded> samples() {
    return {{"png", encodedPng(ramp(kW, kH, true), kW, kH)},
            {"jpeg", encodeJpeg(ramp(kW, kH, false), kW, kH, 90, false)},
            {"progressive-free lossy webp", encodeWebp(ramp(kW, kH, false), kW, kH, false)},
            {"lossless webp", encodeWebp(ramp(kW, kH, true), kW, kH, true)}};
}

TEST(ImageCodec, TruncatedImagesFail) {
    for (const auto& s : samples()) {
        SCOPED_TRACE(s.name);
        for (size_t len = 0; len < s.bytes.size(); ++len) {
            Bitmap out;
            out.allocPixels(PixelFormat::kA8, 1, 1);  // must not survive a failure
            std::string error;
            EXPECT_FALSE(decodeImage(s.bytes.data(), len, out, &error)) << "length " << len;
            EXPECT_TRUE(out.empty());
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(ImageCodec, BitFlippedImagesNeverCrashAndPngCatchesThem) {
    for (const auto& s : samples()) {
        SCOPED_TRACE(s.name);
        int accepted = 0;
        for (size_t i = 0; i < s.bytes.size(); ++i) {
            Bytes damaged = s.bytes;
            damaged[i] ^= uint8_t(1u << (i % 8));
            Bitmap out;
            if (decodeImage(damaged.data(), damaged.size(), out)) {
                ++accepted;
                // What a flip may change is the pixels, never a sane frame.
                EXPECT_GT(out.width(), 0);
                EXPECT_LE(int64_t(out.width()) * out.height(), kMaxBitmapPixels);
            }
        }
        // Every PNG chunk carries a CRC, so no flip goes unnoticed.
        if (std::string(s.name) == "png") {
            EXPECT_EQ(accepted, 0);
        }
    }
}

void putBigEndian(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

TEST(ImageCodec, HugeDeclaredSizeIsRefusedBeforeAllocating) {
    Bytes png = encodedPng(ramp(kW, kH, true), kW, kH);
    // IHDR data follows the 8-byte signature, its length and its type.
    uint8_t* ihdr = &png[16];
    putBigEndian(ihdr, 60000);
    putBigEndian(ihdr + 4, 60000);
    putBigEndian(ihdr + 13, uint32_t(crc32(0, &png[12], 17)));
    Bitmap out;
    std::string error;
    EXPECT_FALSE(decodePng(png.data(), png.size(), out, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

// A picture from outside larger than the screen is refused on the size its header announces;
// one that fills the screen in either orientation is decoded. The bundle's own files may be
// wider than the screen.
TEST(ImageCodec, PicturesLargerThanTheScreenAreRefusedFromTheirHeader) {
    const struct {
        int w, h;
        bool fits;
    } sizes[] = {{640, 1136, true},
                 {1136, 640, true},
                 {1137, 4, false},
                 {4, 1137, false},
                 {900, 900, false}};
    for (const auto& size : sizes) {
        const Bytes rgba = ramp(size.w, size.h, false);
        const struct {
            const char* name;
            Bytes bytes;
        } encoded[] = {{"png", encodedPng(rgba, size.w, size.h)},
                       {"jpeg", encodeJpeg(rgba, size.w, size.h, 80, false)},
                       {"webp", encodeWebp(rgba, size.w, size.h, false)}};
        for (const auto& e : encoded) {
            SCOPED_TRACE(std::string(e.name) + " " + std::to_string(size.w) + "x" +
                         std::to_string(size.h));
            Bitmap out;
            std::string error;
            EXPECT_EQ(decodeImage(e.bytes.data(), e.bytes.size(), out, &error), size.fits) << error;
            if (!size.fits) {
                EXPECT_NE(error.find("too large"), std::string::npos) << error;
            }
            EXPECT_EQ(Image::fromBytes(e.bytes.data(), e.bytes.size()) != nullptr, size.fits);
            EXPECT_TRUE(decodeImage(e.bytes.data(), e.bytes.size(), out, nullptr, kOwnImageLimit));
        }
    }
    // A few bytes of WebP header may claim 16383 pixels a side: refused at once.
    const uint8_t claim[32] = {'R', 'I', 'F', 'F', 24, 0, 0, 0,    'W',  'E',  'B',  'P', 'V',
                               'P', '8', 'L', 12,  0,  0, 0, 0x2F, 0xFE, 0xBF, 0xFF, 0x0F};
    Bitmap out;
    std::string error;
    EXPECT_FALSE(decodeWebp(claim, sizeof claim, out, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;

    const std::string wide = ::testing::TempDir() + "/wide-strip@2x.png";
    const Bytes strip = encodedPng(ramp(1280, 94, true), 1280, 94);
    ASSERT_TRUE(ns::files::writeAtomically(wide, std::string(strip.begin(), strip.end())));
    const auto image = Image::fromFile(wide);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 1280);
    ns::files::removeAll(wide);
}

// Pictures from PNG bytes are decoded straight into the image's layout: the same pixels as the
// bitmap decoder's turned into an image, and damaged bytes make no image.
TEST(ImageCodec, PngImageHasTheBitmapDecodersPixels) {
    Bytes translucent = ramp(kW, kH, true);
    translucent[3] = 0;  // fully transparent: colours go to zero
    const struct {
        const char* name;
        Bytes png;
    } cases[] = {{"translucent ramp", encodedPng(translucent, kW, kH)},
                 {"opaque ramp", encodedPng(ramp(kW, kH, false), kW, kH)},
                 {"one pixel", encodedPng({255, 128, 0, 128}, 1, 1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap;
        ASSERT_TRUE(decodePng(c.png.data(), c.png.size(), bitmap));
        const auto expected = Image::fromBitmap(bitmap, 2);
        const auto image = Image::fromBytes(c.png.data(), c.png.size(), 2);
        ASSERT_TRUE(image && expected);
        EXPECT_EQ(image->pixelWidth(), expected->pixelWidth());
        EXPECT_EQ(image->pixelHeight(), expected->pixelHeight());
        EXPECT_EQ(image->scale(), 2);
        EXPECT_EQ(std::memcmp(image->data(), expected->data(),
                              size_t(image->stride()) * image->pixelHeight()),
                  0);
        EXPECT_EQ(Image::fromBytes(c.png.data(), c.png.size() - 5, 2), nullptr);
        Bytes damaged = c.png;
        damaged[damaged.size() / 2] ^= 0x10;
        EXPECT_EQ(Image::fromBytes(damaged.data(), damaged.size(), 2), nullptr);
    }
}

TEST(ImageCodec, UnknownAndEmptyInputFail) {
    Bitmap out;
    const uint8_t junk[] = "GIF89a not supported";
    EXPECT_EQ(sniffImageFormat(junk, sizeof junk), ImageFormat::kUnknown);
    EXPECT_FALSE(decodeImage(junk, sizeof junk, out));
    EXPECT_FALSE(decodeImage(nullptr, 0, out));
    EXPECT_FALSE(decodePng(nullptr, 100, out));
    EXPECT_FALSE(decodeJpeg(nullptr, 100, out));
    EXPECT_FALSE(decodeWebp(nullptr, 100, out));
}

}  // namespace
}  // namespace gfx
