// The shipped city style must compile and carry what a city map draws with.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/data/style/StylePackage.h"
#include "mapengine/framework/io/Stream.h"
#include "tools/mapwriter/StyleCompiler.h"

using namespace VodizIva;

namespace {
std::string compiledCityStyle() {
    const std::string folder = std::string(ZUVO_SOURCE_DIR) + "/resources/styles";
    std::ifstream in(folder + "/city.json");
    std::stringstream json;
    json << in.rdbuf();
    std::string sym, error;
    EXPECT_TRUE(fixtures::compileStyle(json.str(), sym, error, folder)) << error;
    return sym;
}
}  // namespace

TEST(CityStyle, CompilesWithEveryLayerACityMapNeeds) {
    StylePackage package;
    auto* stream = new VectorStream();
    stream->setData(compiledCityStyle());
    ASSERT_EQ(package.Open(stream), 1);
    SymbolizerCache cache;

    struct Case {
        const char* code;
        int level;
        int kind;  // 0 geometry, 1 label, 2 arrow
        bool present;
    } cases[] = {
        {"land", 3, 0, true},         {"water", 10, 0, true},        {"water_name", 14, 1, true},
        {"park", 15, 0, true},        {"park", 9, 0, false},         {"building", 17, 0, true},
        {"building", 15, 0, false},   {"rail", 12, 0, true},         {"road_minor", 15, 0, true},
        {"road_minor", 14, 0, false}, {"road_minor_b", 17, 0, true}, {"road", 10, 0, true},
        {"road", 15, 1, true},        {"road_b", 16, 0, true},       {"highway", 8, 0, true},
        {"highway", 14, 1, true},     {"road_oneway", 18, 2, true},  {"road_minor", 18, 2, false},
        {"shop", 18, 0, true},        {"shop", 18, 1, true},         {"shop", 16, 0, false},
        {"district", 14, 1, true},    {"district", 17, 1, false},    {"river_bank", 10, 0, false},
    };
    for (const Case& c : cases) {
        const bool found = package.getSymbolizer(cache, c.code, c.level, c.kind) != nullptr;
        EXPECT_EQ(found, c.present) << c.code << " at level " << c.level << " kind " << c.kind;
    }

    auto* park = dynamic_cast<RegionSymbolizer*>(package.getSymbolizer(cache, "park", 15, 0));
    ASSERT_NE(park, nullptr);
    EXPECT_EQ(park->fillColor, 0xFFC9E7B4u);
    // Casings are drawn by the "_b" layer under every fill of their class.
    auto* road = dynamic_cast<LineSymbolizer*>(package.getSymbolizer(cache, "road", 17, 0));
    auto* casing = dynamic_cast<LineSymbolizer*>(package.getSymbolizer(cache, "road_b", 17, 0));
    ASSERT_TRUE(road != nullptr && casing != nullptr);
    ASSERT_EQ(road->cascades.size(), 1u);
    ASSERT_EQ(casing->cascades.size(), 1u);
    EXPECT_GT(casing->cascades[0]->width, road->cascades[0]->width);
    EXPECT_LT(casing->index, road->index);
    auto* arrow =
        dynamic_cast<LabelSymbolizer*>(package.getSymbolizer(cache, "road_oneway", 18, 2));
    ASSERT_NE(arrow, nullptr);
    auto* rotate = dynamic_cast<LabelCreatorRotate*>(arrow->getLabelCreator());
    ASSERT_NE(rotate, nullptr);
    EXPECT_FALSE(rotate->fixedText.empty());
    for (auto& [key, symbolizer] : cache) delete symbolizer;
}
