#include <gtest/gtest.h>

#include <memory>

#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/framework/io/Stream.h"

using namespace VodizIva;

namespace {
std::unique_ptr<Symbolizer> roundTrip(const Symbolizer& s) {
    VectorStream out;
    s.write(out);
    out.setPosition(0);
    return std::unique_ptr<Symbolizer>(Symbolizer::readStatic(out));
}
}  // namespace

TEST(Symbolizer, CascadeNamesBecomeCodes) {
    struct Case {
        const char* join;
        const char* cap;
        int joinCode;
        int capCode;
    } cases[] = {{"bevel", "butt", 1, 1},
                 {"miter", "round", 2, 2},
                 {"round", "square", 3, 3},
                 {"Round", "x", 0, 0}};
    for (const Case& k : cases) {
        LineSymbolizer line;
        auto* c = new LineCascade();
        c->color = 0xFF112233;
        c->width = 3.5f;
        c->joinName = k.join;
        c->capName = k.cap;
        c->dashes = {4, 2};
        line.cascades.push_back(c);
        auto back = roundTrip(line);
        ASSERT_NE(back, nullptr);
        auto* l = dynamic_cast<LineSymbolizer*>(back.get());
        ASSERT_EQ(l->cascades.size(), 1u);
        EXPECT_EQ(l->cascades[0]->join, k.joinCode) << k.join;
        EXPECT_EQ(l->cascades[0]->cap, k.capCode) << k.cap;
        EXPECT_EQ(l->cascades[0]->color, 0xFF112233u);
        EXPECT_EQ(l->cascades[0]->dashes, (std::vector<float>{4, 2}));
    }
}

TEST(Symbolizer, PointWithoutImageReadsNoImageFields) {
    VectorStream s;
    s.writeByte(1);
    s.writeInt(7);
    s.writeInt(8);
    s.writeInt(0);
    s.writeInt(99);  // belongs to whatever follows
    s.setPosition(0);
    std::unique_ptr<Symbolizer> sym(Symbolizer::readStatic(s));
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(static_cast<PointSymbolizer*>(sym.get())->number2, 8);
    EXPECT_TRUE(static_cast<PointSymbolizer*>(sym.get())->image.bytes.empty());
    EXPECT_EQ(s.position(), 13u);
}

TEST(Symbolizer, LabelRecords) {
    LabelSymbolizer label;
    label.textEffect = new TextEffect();
    label.textEffect->fontFamily = "sans";
    label.textEffect->fontStyle = "bold";
    label.textEffect->fontSize = 14;
    auto* rotate = new LabelCreatorRotate();
    rotate->repeatDistance = 80;
    rotate->startOffset = 10;
    rotate->fixedText = ">";
    rotate->layoutMode = "free";
    rotate->image.bytes = "PNG";
    rotate->image.number1 = 3;
    label.labelCreator = rotate;
    auto* shield = new TextDecorationShield();
    shield->placement = "before";
    label.textDecorations.push_back(shield);
    label.textDecorations.push_back(new TextDecorationBox());
    auto back = roundTrip(label);
    ASSERT_NE(back, nullptr);
    auto* l = dynamic_cast<LabelSymbolizer*>(back.get());
    ASSERT_NE(l->getTextEffect(), nullptr);
    EXPECT_EQ(l->getTextEffect()->getFontStyle(), "bold");
    auto* r = dynamic_cast<LabelCreatorRotate*>(l->getLabelCreator());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fixedText, ">");
    EXPECT_EQ(r->repeatDistance, 80);
    EXPECT_EQ(r->getImage(), "PNG");
    ASSERT_EQ(l->getTextDecorations().size(), 2u);
    EXPECT_EQ(l->getTextDecorations()[0]->placement, "before");

    // Presence bytes other than 1 count as absent.
    VectorStream s;
    s.writeByte(4);
    s.writeByte(2);
    s.writeByte(0);
    s.writeInt(0);
    s.setPosition(0);
    std::unique_ptr<Symbolizer> empty(Symbolizer::readStatic(s));
    ASSERT_NE(empty, nullptr);
    auto* e = static_cast<LabelSymbolizer*>(empty.get());
    EXPECT_EQ(e->getTextEffect(), nullptr);
    EXPECT_EQ(e->getLabelCreator(), nullptr);
    EXPECT_TRUE(e->getTextDecorations().empty());
}

TEST(Symbolizer, UnknownKindsAreErrorsNotDesynchronisedReads) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"type byte 9", {9, 0, 0, 0, 0}},
        {"creator kind 5", {4, 0, 1, 5, 0, 0, 0, 0, 0, 0}},
        {"decoration kind 4", {4, 0, 0, 0, 0, 0, 1, 4, 0, 0, 0}},
        {"huge cascade count", {2, 0x7F, 0xFF, 0xFF, 0xFF}},
        {"negative dash count",
         {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"cut short", {3, 0, 0}},
    };
    for (const Case& k : cases) {
        VectorStream s;
        s.writeBytes(k.bytes.data(), static_cast<unsigned>(k.bytes.size()));
        s.setPosition(0);
        std::unique_ptr<Symbolizer> sym(Symbolizer::readStatic(s));
        EXPECT_EQ(sym, nullptr) << k.what;
    }
}

TEST(Symbolizer, StyleEntryRoundTripAndChoice) {
    StyleLayer layer;
    layer.index = 5;
    layer.layerCode = "road";
    layer.labelWeight = 0.5f;
    auto entry = [](const char* name, const char* kind, int lo, int hi) {
        StyleInfo e;
        e.styleName = name;
        e.styleKind = kind;
        e.number1 = 300;
        e.number2 = 7;
        e.minLevel = static_cast<unsigned char>(lo);
        e.maxLevel = static_cast<unsigned char>(hi);
        return e;
    };
    layer.entries = {entry("road_a", "line", 10, 18), entry("road_b", "line", 12, 18),
                     entry("road_l", "label", 14, 18), entry("road_x_arrow_1", "label", 16, 18)};
    VectorStream s;
    layer.write(s);
    s.setPosition(0);
    StyleLayer back;
    ASSERT_EQ(back.read(s), 1);
    EXPECT_EQ(back.entries[0].number1, 300);
    EXPECT_EQ(back.entries[0].number2, 7);
    EXPECT_EQ(back.entries[1].minLevel, 12);
    EXPECT_EQ(back.chooseEntry(13, 0)->styleName, "road_a");
    EXPECT_EQ(back.chooseEntry(15, 1)->styleName, "road_l");
    EXPECT_EQ(back.chooseEntry(15, 2), nullptr);
    EXPECT_EQ(back.chooseEntry(17, 2)->styleName, "road_x_arrow_1");
    EXPECT_EQ(back.chooseEntry(9, 0), nullptr);
    EXPECT_EQ(back.chooseEntry(15, 3), nullptr);
}
