#include <gtest/gtest.h>

#include <memory>

#include "mapengine/data/io/CompoundFile.h"
#include "mapengine/data/io/TextMarkLoader.h"
#include "mapengine/framework/geometry/TextMarkLayer.h"
#include "tools/mapwriter/MapDataWriters.h"

using namespace VodizIva;
using namespace fixtures;

namespace {
int openBytes(CompoundFile& file, const Bytes& bytes) {
    auto* s = new VectorStream();
    s->setData(bytes);
    if (file.open(s)) return 1;
    delete s;
    return 0;
}
}  // namespace

TEST(CompoundFile, DirectoryAndSubFiles) {
    CompoundFile empty;
    ASSERT_EQ(openBytes(empty, container({})), 1);
    EXPECT_EQ(empty.isFileExists("city.bnd"), 0);
    EXPECT_EQ(empty.openSubFile("city.bnd", true), nullptr);

    Bytes wrongMagic = container({{"a", "x"}});
    wrongMagic[0] = 'v';
    CompoundFile refused;
    EXPECT_EQ(openBytes(refused, wrongMagic), 0);

    CompoundFile file;
    ASSERT_EQ(
        openBytes(
            file,
            container({{"zero", ""}, {"twice", "old"}, {"data", "0123456789"}, {"twice", "new"}})),
        1);
    std::string text = "keep";
    EXPECT_EQ(file.loadFile("zero", text), 1);
    EXPECT_EQ(text, "");
    std::unique_ptr<Stream> zero(file.openSubFile("zero", true));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->size(), 0u);
    EXPECT_EQ(file.loadFile("twice", text), 1);
    EXPECT_EQ(text, "new");
    EXPECT_EQ(file.loadFile("missing", text), 0);
    EXPECT_EQ(text, "new");
    std::unique_ptr<Stream> window(file.openSubFile("data", false));
    char buf[16] = {};
    window->setPosition(8);
    EXPECT_EQ(window->available(), 2u);
    EXPECT_EQ(window->readBytes(buf, 16), 2u);  // never past the window
    EXPECT_EQ(std::string(buf, 2), "89");
    std::unique_ptr<Stream> other(file.openSubFile("twice", false));
    window->setPosition(0);
    other->readBytes(buf, 3);
    window->readBytes(buf + 3, 2);
    EXPECT_EQ(std::string(buf, 5), "new01");
}

TEST(CompoundFile, RefusesDirectoriesPointingOutsideAndNeverCrashes) {
    const Bytes good = container({{"city.bnd", "abcdef"}, {"style_h.sym", std::string(40, 's')}});
    for (size_t n = 0; n < good.size(); ++n) {
        CompoundFile f;
        EXPECT_EQ(openBytes(f, good.substr(0, n)), 0) << n;
    }
    for (size_t i = 0; i < good.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes flipped = good;
            flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
            CompoundFile f;
            if (!openBytes(f, flipped)) continue;
            std::string out;
            f.loadFile("city.bnd", out);
            f.loadFile("style_h.sym", out);
        }
    }
}

TEST(TextMarkLoader, IndexesSectionsAndLooksUpAnchors) {
    std::vector<TextMarkRecord> first = {
        {12345, 10, 12, {{0x11, 0x11}, {0x3F, 0x1F}, {0x22, 0x22}}}, {7, 5, 5, {{0x01, 0x23}}}};
    std::vector<TextMarkRecord> second = {{7, 3, 3, {{0x45, 0x67}}}};
    auto* s = new VectorStream();
    s->setData(textMarkFile({{"roads", first}, {"other", second}}));
    TextMarkLoader loader;
    ASSERT_EQ(loader.loadBytes(s), 1);
    std::unique_ptr<TextMarkLayer> l(loader.getAnnotSimulator("roads_12345", 11));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getAnchor(0), 3);
    EXPECT_EQ(l->getAnchor(1), -1);
    EXPECT_EQ(l->getAnchor(2), 1);
    l.reset(loader.getAnnotSimulator("roads_12345", 9));
    EXPECT_EQ(l->getAnchor(0), -1);
    l.reset(loader.getAnnotSimulator("roads_12345", 13));
    EXPECT_EQ(l->getAnchor(0), -1);
    EXPECT_EQ(loader.getAnnotSimulator("roads12345", 11), nullptr);
    // A key with junk after it, or one that only wraps round to 12345, names no mark.
    for (const char* id : {"roads_12345x", "roads_4294979641", "roads_", "roads_-"})
        EXPECT_EQ(std::unique_ptr<TextMarkLayer>(loader.getAnnotSimulator(id, 11)), nullptr) << id;
    EXPECT_EQ(loader.getAnchor("x", 999, 11), nullptr);
    // Key 7 occurs in both sections: the later record wins, the earlier sections stay indexed.
    l.reset(loader.getAnchor("default", 7, 3));
    EXPECT_EQ(l->getAnchor(0), 4);

    auto* bad = new VectorStream();
    bad->setData("TMX\n");
    TextMarkLoader refused;
    EXPECT_EQ(refused.loadBytes(bad), 0);
}

// Refused in silence: the package that carries the file names it in the log (DataPackageTest);
// the loader, which does not know the file, writes nothing to the terminal.
TEST(TextMarkLoader, MalformedFilesAreRefusedSafely) {
    const Bytes good =
        textMarkFile({{"roads", {{1, 10, 12, {{1, 2}, {3, 4}, {5, 6}}}, {2, 4, 4, {{7, 8}}}}}});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (size_t n = 0; n < good.size(); ++n) {
        auto* s = new VectorStream();
        s->setData(good.substr(0, n));
        TextMarkLoader loader;
        loader.loadBytes(s);
        delete loader.getAnchor("default", 1, 11);
        delete loader.getAnchor("default", 2, 4);
    }
    for (size_t i = 0; i < good.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes flipped = good;
            flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
            auto* s = new VectorStream();
            s->setData(flipped);
            TextMarkLoader loader;
            loader.loadBytes(s);
            delete loader.getAnchor("default", 1, 11);
        }
    }
    // A section announcing far more records than its bytes hold is refused.
    auto* huge = new VectorStream();
    huge->setData("TMB\nroads 99999999\n");
    TextMarkLoader loader;
    EXPECT_EQ(loader.loadBytes(huge), 0);
    // A mark over more levels than a mark holds is refused with its file, not at each label.
    auto* wide = new VectorStream();
    wide->setData(textMarkFile(
        {{"roads", {{1, 0, 19, std::vector<std::pair<unsigned char, unsigned char>>(20)}}}}));
    TextMarkLoader wideLoader;
    EXPECT_EQ(wideLoader.loadBytes(wide), 0);
    auto* notMarks = new VectorStream();
    notMarks->setData("TMX\n");
    TextMarkLoader refused;
    EXPECT_EQ(refused.loadBytes(notMarks), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
}
