#include <gtest/gtest.h>

#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/data/style/StylePackage.h"
#include "mapengine/framework/io/Stream.h"
#include "tools/mapwriter/StyleCompiler.h"

using namespace VodizIva;

TEST(StyleCompiler, CompilesADescriptionTheReaderUnderstands) {
    const std::string json = R"({
      "version": 4,
      "layers": [
        {"code": "road", "index": 7, "entries": [
          {"name": "road_line", "kind": "line", "minLevel": 8, "maxLevel": 19},
          {"name": "road_label", "kind": "label", "minLevel": 12, "maxLevel": 19}]},
        {"code": "park", "index": 2, "entries": [{"name": "park_fill", "kind": "region"}]}],
      "styles": {
        "road_line": {"type": "line", "cascades": [
          {"color": "#FFB08000", "width": 8}, {"color": "#FFFFD080", "width": 6, "dashes": [4, 2]}]},
        "road_label": {"type": "label", "font": {"family": "sans", "style": "bold", "size": 13},
                       "creator": {"kind": "rotate", "repeat": 300, "offset": 40, "fixedText": ">"},
                       "decorations": [{"kind": "shield", "placement": "before"}]},
        "park_fill": {"type": "region", "fill": "#FFC8FACC"}}})";
    std::string sym, error;
    ASSERT_TRUE(fixtures::compileStyle(json, sym, error)) << error;
    StylePackage p;
    auto* s = new VectorStream();
    s->setData(sym);
    ASSERT_EQ(p.Open(s), 1);
    EXPECT_EQ(p.getVersion(), 4);
    SymbolizerCache cache;
    auto* line = dynamic_cast<LineSymbolizer*>(p.getSymbolizer(cache, "road", 15, 0));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->cascades.size(), 2u);
    EXPECT_EQ(line->cascades[1]->dashes, (std::vector<float>{4, 2}));
    EXPECT_EQ(line->cascades[0]->join, 3);
    EXPECT_EQ(line->index, 7);
    auto* label = dynamic_cast<LabelSymbolizer*>(p.getSymbolizer(cache, "road", 15, 1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTextEffect()->getFontStyle(), "bold");
    EXPECT_EQ(static_cast<LabelCreatorRotate*>(label->getLabelCreator())->fixedText, ">");
    auto* fill = dynamic_cast<RegionSymbolizer*>(p.getSymbolizer(cache, "park", 5, 0));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->fillColor, 0xFFC8FACCu);
    for (auto& [k, v] : cache) delete v;

    struct Bad {
        const char* json;
        const char* message;
    } bad[] = {
        {"{", ""},
        {R"({"layers": [{"code": "x", "entries": [{"name": "nope"}]}], "styles": {}})",
         "missing style"},
        {R"({"styles": {"a": {"type": "blob"}}})", "unknown type"},
        {R"({"styles": {"a": {"type": "region", "fill": "red"}}})", "#AARRGGBB"},
        {R"({"styles": {"a": {"type": "point", "imageFile": "no/such.png"}}})", "cannot read"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(fixtures::compileStyle(b.json, sym, error)) << b.json;
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }
}
