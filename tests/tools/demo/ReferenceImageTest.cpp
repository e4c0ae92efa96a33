// Every view of the demo, drawn small and compared pixel by pixel with its expected picture
// under tests/tools/demo/reference/. A drawing change anywhere in a view fails here: the
// failure writes <view>.actual.png and <view>.diff.png under the build tree. After an
// intended change, `./run test --update-images` rewrites the expected pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "mapengine/annot/LabelCache.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/map/view/MapView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gl/Context.h"
#include "tests/tools/common/ReferenceImage.h"
#include "tools/demo/DemoMap.h"
#include "tools/samplecity/SampleCity.h"

namespace {

constexpr int kWidth = 320, kHeight = 400;
// Largest difference of one channel that still counts as the same pixel: below one step of
// the tiles' 16-bit pixels, so that a style colour moved by a step fails.
constexpr int kTolerance = 3;
// Pixels that may differ by more: under heavy load the tiles of a view arrive in another order,
// and a label at the view's edge can then sit a pixel or two away. A changed colour, a lost
// label or a moved road changes far more.
constexpr int kOutliers = 40;

std::filesystem::path referenceDir() {
    return std::filesystem::path(ZUVO_SOURCE_DIR) / "tests/tools/demo/reference";
}

// The city, its data and one GL context, shared by every view; the fonts are pinned to one
// file so that labels draw the same wherever the same packages are installed.
class ReferenceImages : public ::testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() {
        root = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("zuvo-reference-" + std::to_string(::getpid())));
        reference_image::pinFonts(*root);
        city = new tools::SampleCity();
        data = new demo::CityMapData(*city, *root / "city");
    }
    static void TearDownTestSuite() {
        delete data;
        delete city;
        std::error_code ec;
        std::filesystem::remove_all(*root, ec);
        delete root;
    }

    void SetUp() override {
        ASSERT_EQ(gfx::FontRegistry::sharedInstance().defaultFontFile(), reference_image::kFontFile)
            << "labels must be drawn with the pinned font (is fonts-wqy-microhei installed, and "
               "did something read the font configuration before this test?)";
        std::string error;
        gl = gl::Context::create(kWidth, kHeight, &error);
        ASSERT_NE(gl, nullptr) << "no GLES 1.1 context: " << error;
        ASSERT_TRUE(gl->makeCurrent());
        for (const demo::MapViewSpec& v : demo::mapViews(*city))
            if (v.name == GetParam()) view = v;
        ASSERT_EQ(view.name, GetParam()) << "the demo has no such view";
        ASSERT_TRUE(view.offline ? data->offline() : data->online());
    }

    // Compares the view's picture with its expected one (or replaces that picture when
    // ZUVO_UPDATE_IMAGES is set).
    void compareWithReference(const gfx::Bitmap& frame) {
        const std::string failure =
            reference_image::compare(frame, referenceDir(), view.name, kTolerance, kOutliers);
        if (!failure.empty()) ADD_FAILURE() << failure;
    }

    static std::filesystem::path* root;
    static tools::SampleCity* city;
    static demo::CityMapData* data;
    std::unique_ptr<gl::Context> gl;
    demo::MapViewSpec view;
};

std::filesystem::path* ReferenceImages::root = nullptr;
tools::SampleCity* ReferenceImages::city = nullptr;
demo::CityMapData* ReferenceImages::data = nullptr;

struct PlacedLabel {
    VodizIva::Bound box;
    std::string name, kind;
    bool point, icon;
    int level;
};

// The labels placed for the open view (the label cache starts empty for each view), as the
// label engine keeps them.
std::vector<PlacedLabel> placedLabels() {
    using vodiziva::engine::annot::LabelCache;
    std::vector<PlacedLabel> out;
    std::lock_guard<std::mutex> lock(LabelCache::instance().mutex());
    for (auto& [tile, set] : LabelCache::instance().sets()) {
        for (auto& label : set->labels)
            out.push_back({label->box, label->name, label->kind, label->pointFlag != 0,
                           !label->firstImage.isNull(), tile.getLevel()});
    }
    return out;
}

// No two placed labels of one level may cover each other. A street name is placed character
// by character; the characters of one name may touch.
void expectNoOverlaps(const std::vector<PlacedLabel>& labels) {
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
            if (labels[i].level != labels[j].level) continue;
            if (!labels[i].point && !labels[j].point && labels[i].name == labels[j].name) continue;
            const VodizIva::Bound &a = labels[i].box, &b = labels[j].box;
            const bool overlap =
                a.minx < b.maxx && b.minx < a.maxx && a.miny < b.maxy && b.miny < a.maxy;
            EXPECT_FALSE(overlap) << labels[i].name << " overlaps " << labels[j].name;
        }
}

bool any(const std::vector<PlacedLabel>& labels, const std::function<bool(const PlacedLabel&)>& f) {
    return std::any_of(labels.begin(), labels.end(), f);
}

const char* const kViews[] = {"map-overview", "map-tilted",   "map-buildings",
                              "offline",      "map-labels-0", "map-labels-90"};

TEST_P(ReferenceImages, DrawsTheExpectedPicture) {
    gfx::Bitmap frame;
    std::vector<PlacedLabel> labels;
    ASSERT_GE(
        demo::drawMapView(view, kWidth, kHeight, *gl, frame, [&] { labels = placedLabels(); }), 0)
        << view.what << " did not complete";
    EXPECT_FALSE(labels.empty());
    expectNoOverlaps(labels);
    if (view.name == "map-overview") {
        EXPECT_TRUE(any(labels, [](const PlacedLabel& l) { return l.kind == "district"; }));
    }
    if (view.name == "map-buildings") {
        // Street names, and points of interest with their icons and names.
        EXPECT_TRUE(any(labels, [](const PlacedLabel& l) { return !l.point; }));
        EXPECT_TRUE(any(labels, [](const PlacedLabel& l) {
            return l.point && l.icon && !l.name.empty() && l.kind != "district";
        }));
        // The buildings' light from high above: the tall block's roof near white, its two
        // walls in view light grey and darker than the roof (GL's default light leaves
        // mid-grey roofs and dark walls).
        const auto grey = [&](int x, int y) { return int(frame.getColor(x, y) & 0xFF); };
        const int roof = grey(148, 122), front = grey(140, 250), side = grey(157, 250);
        EXPECT_GE(roof, 235) << "roof";
        for (const int wall : {front, side}) {
            EXPECT_GE(wall, 150) << "wall";
            EXPECT_LE(wall, roof - 30) << "wall";
        }
    }
    compareWithReference(frame);
}

INSTANTIATE_TEST_SUITE_P(DemoViews, ReferenceImages, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(ReferenceImageSet, EveryDemoViewIsGuarded) {
    const std::vector<demo::MapViewSpec> views = demo::mapViews(tools::SampleCity());
    EXPECT_EQ(views.size(), std::size(kViews));
    for (const demo::MapViewSpec& v : views)
        EXPECT_NE(std::find_if(std::begin(kViews), std::end(kViews),
                               [&](const char* n) { return v.name == n; }),
                  std::end(kViews))
            << v.name << " has no reference test";
}

}  // namespace
