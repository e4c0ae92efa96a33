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
    std::ifstream in(std::string(ZUVO_SOURCE_DIR) + "/resources/styles/city.json");
    std::stringstream json;
    json << in.rdbuf();
    std::string sym, error;
    EXPECT_TRUE(fixtures::compileStyle(json.str(), sym, error)) << error;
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
        int kind;  // 0 geometry, 1 label
        bool present;
    } cases[] = {
        {"land", 3, 0, true},       {"water", 10, 0, true},     {"water", 14, 1, true},
        {"park", 15, 0, true},      {"park", 9, 0, false},      {"building", 17, 0, true},
        {"building", 15, 0, false}, {"rail", 12, 0, true},      {"road_minor", 15, 0, true},
        {"road", 10, 0, true},      {"road", 14, 1, true},      {"highway", 6, 0, true},
        {"highway", 10, 1, true},   {"river_bank", 10, 0, false},
    };
    for (const Case& c : cases) {
        const bool found = package.getSymbolizer(cache, c.code, c.level, c.kind) != nullptr;
        EXPECT_EQ(found, c.present) << c.code << " at level " << c.level << " kind " << c.kind;
    }

    auto* park = dynamic_cast<RegionSymbolizer*>(package.getSymbolizer(cache, "park", 15, 0));
    ASSERT_NE(park, nullptr);
    EXPECT_EQ(park->fillColor, 0xFFC8FACCu);
    auto* road = dynamic_cast<LineSymbolizer*>(package.getSymbolizer(cache, "road", 15, 0));
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->cascades.size(), 2u);  // casing and fill
    auto* shield = dynamic_cast<LabelSymbolizer*>(package.getSymbolizer(cache, "highway", 12, 1));
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(shield->textDecorations.size(), 1u);
    for (auto& [key, symbolizer] : cache) delete symbolizer;
}
