#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "mapengine/annot/font/FontHost.h"
#include "mapengine/framework/io/Stream.h"
#include "platform/gfx/FontRegistry.h"

namespace {

namespace fs = std::filesystem;
using vodiziva::engine::annotation::FamilyTypeface;
using vodiziva::engine::annotation::FileTypeface;
using vodiziva::engine::annotation::FontHost;
namespace style = vodiziva::engine::annotation;

struct Released {
    void operator()(FamilyTypeface* f) const { delete f->releaseReference(); }
};
using Face = std::unique_ptr<FamilyTypeface, Released>;

class FontHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = gfx::FontRegistry::sharedInstance().defaultFontFile();
        ASSERT_FALSE(source.empty());
        root = fs::path(::testing::TempDir()) / ("fonthost-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
    }
    void TearDown() override { fs::remove_all(root); }
    void place(const std::string& dir, const std::string& file) {
        fs::create_symlink(source, root / dir / file);
    }
    std::unique_ptr<FontHost> host(const std::string& fallback = "") {
        return std::make_unique<FontHost>(
            std::vector<std::string>{(root / "a").string() + "/", (root / "b").string() + "/"},
            fallback);
    }
    std::string source;
    fs::path root;
};

TEST_F(FontHostTest, NamesMatchWhateverTheCaseAndUnknownNamesGetTheDefault) {
    place("b", "Arial.ttf");
    place("a", "Times.ttf");
    auto h = host();
    Face arial(h->CreateTypeface(nullptr, "ARial", style::kNormal));
    Face serif(h->CreateTypeface(nullptr, "Times New Roman", style::kNormal));
    Face other(h->CreateTypeface(nullptr, "no such family", style::kNormal));
    ASSERT_TRUE(arial && serif && other);
    EXPECT_EQ("Arial.ttf", arial->getUniqueString());
    EXPECT_EQ("Times.ttf", serif->getUniqueString());
    EXPECT_EQ(arial.get(), other.get()) << "the serif file never becomes the default family";
}

TEST_F(FontHostTest, FirstListedFileTakesTheSansNamesAndTheDefault) {
    place("a", "Arial.ttf");
    place("b", "FreeMono.ttf");
    place("b", "Arial.ttf");  // the earlier folder wins
    auto h = host();
    Face sans(h->CreateTypeface(nullptr, "helvetica", style::kNormal));
    Face def(h->CreateTypeface(nullptr, nullptr, style::kNormal));
    ASSERT_TRUE(sans && def);
    EXPECT_EQ("FreeMono.ttf", sans->getUniqueString());
    EXPECT_EQ(sans.get(), def.get());
    std::string full;
    h->GetFullPathForSysFonts(full, "Arial.ttf");
    EXPECT_EQ((root / "a" / "Arial.ttf").string(), full);
}

TEST_F(FontHostTest, MissingStylesFallBackWithinTheFamily) {
    place("a", "Arial.ttf");
    auto h = host();
    Face normal(h->CreateTypeface(nullptr, "arial", style::kNormal));
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal.get(), Face(h->CreateTypeface(normal.get(), nullptr, style::kItalic)).get());
    EXPECT_EQ(normal.get(), Face(h->CreateTypeface(normal.get(), nullptr, style::kBold)).get());
    Face bold(new FileTypeface(*h, style::kBold, false, normal.get(), source));
    bold->aquireReference();
    EXPECT_EQ(bold.get(), Face(h->CreateTypeface(normal.get(), nullptr, style::kBoldItalic)).get());
}

TEST_F(FontHostTest, FileNameIsCutToTheBufferButItsLengthIsWhole) {
    place("a", "Arial.ttf");
    auto h = host();
    Face face(h->CreateTypeface(nullptr, "arial", style::kNormal));
    ASSERT_TRUE(face);
    const std::string path = face->getFilePath();
    char buffer[4] = {'x', 'x', 'x', 'x'};
    int32_t index = -1;
    EXPECT_EQ(path.size(), h->GetFileName(face->uniqueID(), buffer, 3, &index));
    EXPECT_EQ(path.substr(0, 3), std::string(buffer, 3));
    EXPECT_EQ('x', buffer[3]);
    EXPECT_EQ(0, index);
    EXPECT_EQ(0u, h->GetFileName(999999, buffer, 3, nullptr));
    std::unique_ptr<VodizIva::Stream> stream(h->OpenStream(face->uniqueID()));
    ASSERT_NE(nullptr, stream);
    EXPECT_GT(stream->size(), 0u);
}

TEST_F(FontHostTest, WithoutAnyListedFileTheConfiguredFaceStandsIn) {
    std::ofstream(root / "a" / "DroidSansFallback.ttf");  // empty: skipped
    auto none = host();
    EXPECT_EQ(nullptr, none->CreateTypeface(nullptr, "arial", style::kNormal));
    auto h = host(source);
    Face face(h->CreateTypeface(nullptr, "arial", style::kNormal));
    ASSERT_TRUE(face);
    EXPECT_EQ(source, face->getFilePath());
}

}  // namespace
