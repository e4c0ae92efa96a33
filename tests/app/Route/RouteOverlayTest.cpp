// The route overlay drawn into tiles the way the engine draws it (a screen of scale 2, tiles of
// 256 pixels), over a stand-in projection whose drawing space is the map plane turned y-down.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "tests/mapsdk/OverlayDrawing.h"
#include "tests/tools/common/ReferenceImage.h"

namespace {

using TrafficList = ZVRouteOverlayView::TrafficList;

constexpr double kTop = 100000;
constexpr int kTilePixels = 256;
constexpr double kScreenScale = 2;
constexpr uint32_t kBackground = 0xF2EFE9;

// Map units (and drawing units: the projection's unit is one map unit) across a tile.
double tileUnits(int level) {
    return kTilePixels / kScreenScale * std::exp2(18 - level);
}

// A map point from a drawing-space position (x right, y down).
NVMMapPoint at(double x, double y) {
    return {x, kTop - y};
}

std::shared_ptr<DriveNavigationTrafficSegment> jam(int level, uint32_t from, uint32_t length) {
    auto t = std::make_shared<DriveNavigationTrafficSegment>();
    t->jamLevel = level;
    t->pointIndexRange = {from, length};
    return t;
}

DriveNavigationSegmentPtr segment(const std::vector<NVMMapPoint>& points, size_t from, size_t to) {
    auto s = std::make_shared<DriveNavigationSegment>();
    s->points = std::make_shared<FeaturePoints>();
    s->points->count = int32_t(to - from + 1);
    s->bound = std::make_shared<Bound>(NVMMapRectWithPoints(points.data() + from, to - from + 1));
    return s;
}

struct Route {
    std::string id;
    std::vector<NVMMapPoint> points;
    TrafficList traffic;
    std::vector<DriveNavigationSegmentPtr> segments;
    std::optional<std::vector<int>> levels;
    NVMMapRect rect() const { return NVMMapRectWithPoints(points.data(), points.size()); }
};

Route route(std::string id, std::vector<ui::Point> drawing, double factor,
            TrafficList traffic = {}) {
    Route r{std::move(id), {}, std::move(traffic), {}, {}};
    for (const ui::Point& p : drawing) r.points.push_back(at(p.x * factor, p.y * factor));
    return r;
}

std::shared_ptr<ZVRouteOverlayView> overlayOf(const std::vector<Route>& routes) {
    const Route& first = routes[0];
    auto view = ZVRouteOverlayView::initWithMapRect(
        first.rect(), first.points.data(), first.levels ? &*first.levels : nullptr,
        first.points.size(), first.id, first.segments, first.traffic, routes.size());
    for (size_t i = 1; i < routes.size(); ++i) {
        const Route& r = routes[i];
        view->addRoute(r.rect(), r.points.data(), r.levels ? &*r.levels : nullptr, r.points.size(),
                       r.id, false, r.segments, r.traffic);
    }
    sdk_test::project(*view, kTop, 1);
    return view;
}

// The tile at column and row (in tiles from the drawing space's origin), over a map-coloured
// ground, as the engine's overlay wrapper prepares it.
std::unique_ptr<gfx::Context> drawTile(ZVRouteOverlayView& view, int level, double col = 0,
                                       double row = 0) {
    const double u = tileUnits(level);
    auto ctx = gfx::Context::bitmap(kTilePixels, kTilePixels);
    ctx->setFillColor(gfx::Color::hex(kBackground));
    ctx->fillRect({0, 0, double(kTilePixels), double(kTilePixels)});
    const double k = kScreenScale / std::exp2(18 - level);
    ctx->scaleBy(k, k);
    ctx->translate(-col * u, -row * u);
    view.nativeOverlay()->draw(*ctx, NQEMapRect{{col * u, kTop - (row + 1) * u}, u, u}, level);
    ctx->flush();
    return ctx;
}

// The chosen route bends through the tile with three traffic stretches; a pale route crosses
// it horizontally and another, jammed, vertically. Drawing-space design in units of a level-16
// tile (512 across); `factor` scales it to another level's tile.
std::vector<Route> threeRoutes(double factor) {
    return {route("A", {{-50, 350}, {100, 350}, {200, 350}, {300, 250}, {420, 250}, {560, 250}},
                  factor, {jam(1, 0, 2), jam(2, 1, 3), jam(3, 3, 3)}),
            route("B", {{-50, 150}, {560, 150}}, factor),
            route("C", {{150, -50}, {150, 560}}, factor, {jam(3, 0, 2)})};
}

gfx::Color blendOverGround(uint32_t rgb, double alpha) {
    const gfx::Color c = gfx::Color::hex(rgb), g = gfx::Color::hex(kBackground);
    return {c.r * alpha + g.r * (1 - alpha), c.g * alpha + g.g * (1 - alpha),
            c.b * alpha + g.b * (1 - alpha), 1};
}

void expectPixel(const gfx::Context& ctx, int x, int y, gfx::Color want, const char* what) {
    const gfx::Argb got = ctx.pixel(x, y);
    const gfx::Argb w = want.toArgb();
    EXPECT_LE(reference_image::channelDistance(got, w), 4)
        << what << " at (" << x << ", " << y << "): got " << std::hex << got << ", want " << w;
}

bool isWhite(gfx::Argb c) {
    return gfx::redOf(c) > 240 && gfx::greenOf(c) > 240 && gfx::blueOf(c) > 240;
}

void compareWithReference(const gfx::Context& ctx, const std::string& name) {
    gfx::Bitmap frame;
    ASSERT_TRUE(ctx.image()->toBitmap(frame));
    const std::string failure = reference_image::compare(
        frame, std::filesystem::path(ZUVO_SOURCE_DIR) / "tests/app/Route/reference", name, 3, 8);
    EXPECT_TRUE(failure.empty()) << failure;
}

struct Taps : ZVRouteOverlayViewProtocol {
    void didSelectRoute(const std::string& id, bool highlight, ZVRouteOverlayView&) override {
        told.push_back({id, highlight});
    }
    std::vector<std::pair<std::string, bool>> told;
};

}  // namespace

TEST(RouteOverlay, ThreeRoutesAtLevels12And16MatchTheirPictures) {
    struct Case {
        int level;
        int outlineOffset;  // pixels from a line's middle to its outline
        const char* picture;
    } cases[] = {{16, 10, "three-routes-16"}, {12, 7, "three-routes-12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const double factor = tileUnits(c.level) / 512;
        auto view = overlayOf(threeRoutes(factor));
        view->setDirectionCornerIndexes(std::vector<uint32_t>{3});
        auto tile = drawTile(*view, c.level);
        compareWithReference(*tile, c.picture);
        // The chosen route in full traffic colours (below its middle, where the gloss has faded)
        // with its dark outline; the pale ones blended at 0.9 with their grey outline.
        expectPixel(*tile, 12, 177, gfx::Color::hex(0x63DE42), "free-flowing");
        expectPixel(*tile, 90, 177, gfx::Color::hex(0xFCD627), "slow");
        expectPixel(*tile, 230, 127, gfx::Color::hex(0xFD2D2D), "congested");
        expectPixel(*tile, 12, 175 + c.outlineOffset, gfx::Color::hex(0x363533), "outline");
        expectPixel(*tile, 12, 77, blendOverGround(0xD1D0CD, 0.9), "pale, no traffic");
        expectPixel(*tile, 12, 75 + c.outlineOffset, gfx::Color::hex(0x969695), "pale outline");
        expectPixel(*tile, 73, 20, blendOverGround(0xDEB5B5, 0.9), "pale, congested");
        if (c.level == 16) expectPixel(*tile, 150, 125, gfx::Color::hex(0xBCDDE7), "turn arrow");
        // The gloss fades evenly from the band's upper edge to its middle: every row of pixels
        // paler than the one below it, not a few flat strips.
        int fading = 0;
        for (int y = 175 - c.outlineOffset + 3; y < 175; ++y)
            fading += gfx::greenOf(tile->pixel(12, y)) > gfx::greenOf(tile->pixel(12, y + 1)) ||
                      gfx::redOf(tile->pixel(12, y)) > gfx::redOf(tile->pixel(12, y + 1));
        EXPECT_GE(fading, c.outlineOffset - 5) << "the gloss is no gradient";
    }
}

TEST(RouteOverlay, TrafficColoursOnlyFromLevel7) {
    for (int level : {6, 7}) {
        SCOPED_TRACE(level);
        auto view = overlayOf(threeRoutes(tileUnits(level) / 512));
        auto tile = drawTile(*view, level);
        const bool traffic = level >= 7;
        expectPixel(*tile, 90, 177, gfx::Color::hex(traffic ? 0xFCD627 : 0xA4B4BC), "slow");
        expectPixel(*tile, 185, 127, gfx::Color::hex(traffic ? 0xFD2D2D : 0xA4B4BC), "jammed");
    }
}

TEST(RouteOverlay, ChevronsEvery96PointsAlongTheLine) {
    // 1000 points on the screen at level 16 (a point is 4 units there); the second route is
    // exactly 96 points long and gets none at its end.
    const double pt = 4;
    Route straight = route("S", {{0, 100}, {400 * pt, 100}, {1000 * pt, 100}}, 1);
    Route exact = route("E", {{0, 300}, {96 * pt, 300}}, 1);
    auto view = overlayOf({straight, exact});
    drawTile(*view, 16);
    const NVMZoomScale z{16, 0.25f};
    QMRouteOverlayView& s = *view->routeOverlay("S");
    const auto& info = *s.getRouteArrowsInfoForZoomScale(z, *s.getFilterPointsForZoomScale(z), 0);
    ASSERT_EQ(info.positions.size(), 10u);
    for (size_t i = 0; i < info.positions.size(); ++i) {
        EXPECT_NEAR(info.positions[i].x, 96 * pt * double(i + 1), 1e-6);
        EXPECT_NEAR(info.radians[i], 0, 1e-9);
    }
    EXPECT_NEAR(info.routeLine, 1000 * pt, 1e-6);
    QMRouteOverlayView& e = *view->routeOverlay("E");
    EXPECT_TRUE(e.getRouteArrowsInfoForZoomScale(z, *e.getFilterPointsForZoomScale(z), 0)
                    ->positions.empty());
}

TEST(RouteOverlay, WholeRouteOnScreenGetsOneMiddleChevronFromLevel12) {
    // 150 points long at level 12 (64 units a point), across the middle row of the tile.
    const double pt = 64, y = tileUnits(12) / 2;
    auto view = overlayOf({route("M", {{0, y}, {150 * pt, y}}, 1)});
    auto whiteAt = [](const gfx::Context& tile, int x) { return isWhite(tile.pixel(x, 128)); };
    // Not all on screen: the one chevron of the computed list, 96 points along (tip 3 further).
    auto tile = drawTile(*view, 12);
    EXPECT_TRUE(whiteAt(*tile, 2 * 99 - 1));
    EXPECT_FALSE(whiteAt(*tile, 2 * 78 - 1));
    // All on screen: the middle, 75 points along; at level 11 nothing.
    view->setVisibleMapRect(NVMMapRect{{-1e6, -1e6}, {1e7, 1e7}});
    tile = drawTile(*view, 12);
    EXPECT_TRUE(whiteAt(*tile, 2 * 78 - 1));
    EXPECT_FALSE(whiteAt(*tile, 2 * 99 - 1));
    tile = drawTile(*view, 11);  // the line runs along row 64 there
    for (int x = 0; x < kTilePixels; ++x) ASSERT_FALSE(isWhite(tile->pixel(x, 64))) << x;
}

TEST(RouteOverlay, TurnArrowOnlyAtLevels14To18AndForOneCorner) {
    struct Case {
        int level;
        std::vector<uint32_t> corners;
        bool drawn;
    } cases[] = {{16, {3}, true}, {14, {3}, true}, {13, {3}, false}, {16, {3, 4}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        auto view = overlayOf(threeRoutes(tileUnits(c.level) / 512));
        view->setDirectionCornerIndexes(c.corners);
        auto tile = drawTile(*view, c.level);
        const gfx::Argb got = tile->pixel(150, 125);
        EXPECT_EQ(reference_image::channelDistance(got, gfx::Color::hex(0xBCDDE7).toArgb()) <= 4,
                  c.drawn)
            << std::hex << got;
    }
    // The outline reaches 300 / 2 map units back and ahead of the corner at level 15, and past
    // the route's end by 100 / 2 when the corner is the last point.
    auto view = overlayOf({route("T", {{0, 0}, {1000, 0}, {2000, 0}}, 1)});
    drawTile(*view, 15);
    QMRouteOverlayView& t = *view->routeOverlay("T");
    for (auto [corner, minX, maxX] : {std::tuple{1u, 850.0, 1150.0}, {2u, 1850.0, 2050.0}}) {
        t.setDirectionCornerIndexes(std::vector<uint32_t>{corner});
        const ui::Rect box = t.arrowPathsForLevel({15, 0.125f}, 8, 1).bounds(0);
        EXPECT_NEAR(box.x, minX, 1e-6) << corner;
        // The head's tip stands sqrt(3) shaft widths past the last point.
        EXPECT_NEAR(box.x + box.width, maxX + std::sqrt(3.0) * 8, 1e-6) << corner;
    }
}

TEST(RouteOverlay, TapOnAPaleRouteSelectsItAndBesideEveryLineDoesNothing) {
    // The pale route runs far beyond the tile drawn last, in two segments: the tap must hit
    // its own line, not just the pieces near the last tile.
    std::vector<Route> routes = threeRoutes(1);
    routes[1] = route("B", {{-50, 150}, {1000, 150}, {3000, 150}}, 1);
    routes[1].segments = {segment(routes[1].points, 0, 1), segment(routes[1].points, 1, 2)};
    auto view = overlayOf(routes);
    auto taps = std::make_shared<Taps>();
    view->setDelegate(taps);
    EXPECT_FALSE(view->mapPointInside(at(100, 150)));  // nothing drawn yet: no width known
    drawTile(*view, 16);
    drawTile(*view, 16, 5, 0);  // far right: only the second segment is near
    struct Case {
        NVMMapPoint tap;
        bool handled;
        std::vector<std::pair<std::string, bool>> told;
    } cases[] = {
        {at(100, 150), true, {{"B", false}}},       // pale B, far from the last tile
        {at(100, 150 + 30), true, {{"B", false}}},  // inside its band's reach
        {at(2800, 150), true, {{"B", false}}},
        {at(150, 40), true, {{"C", false}}},
        {at(50, 350), false, {{"A", true}}},  // the chosen route: told, not handled
        {at(450, 450), false, {}},            // beside every line
        {at(100, 150 + 60), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tap.x);
        taps->told.clear();
        EXPECT_EQ(view->mapPointInside(c.tap), c.handled);
        EXPECT_EQ(taps->told, c.told);
    }
    // A single route is not tested at all.
    auto single = overlayOf({routes[0]});
    single->setDelegate(taps);
    drawTile(*single, 16);
    taps->told.clear();
    EXPECT_FALSE(single->mapPointInside(at(50, 350)));
    EXPECT_TRUE(taps->told.empty());
}

TEST(RouteOverlay, HighlightSwitchesLookAndClearsRanges) {
    auto view = overlayOf(threeRoutes(1));
    view->setHighlightRange({1, 3});
    EXPECT_EQ(view->routeOverlay("A")->highlightRange(), (QMIndexRange{1, 3}));
    view->highlightRoute("B");
    EXPECT_EQ(view->highlightRouteId(), "B");
    EXPECT_EQ(view->highlightOverlay(), view->routeOverlay("B"));
    EXPECT_EQ(view->routeOverlay("A")->highlightRange(), (QMIndexRange{0, 0}));
    EXPECT_EQ(view->routeOverlay("B")->strokeColor(), gfx::Color::hex(0x363533));
    EXPECT_EQ(view->routeOverlay("A")->strokeColor(), gfx::Color::hex(0x969695));
    EXPECT_DOUBLE_EQ(view->routeOverlay("A")->fillAlpha(), 0.9);
    // B drawn on top in full colours: its no-traffic grey at the crossing with C.
    auto tile = drawTile(*view, 16);
    expectPixel(*tile, 73, 77, gfx::Color::hex(0xA4B4BC), "chosen B over C");
    // An id no route has: everything pale, nothing on top.
    view->highlightRoute("nope");
    EXPECT_EQ(view->highlightOverlay(), nullptr);
    EXPECT_EQ(view->routeOverlay("B")->strokeColor(), gfx::Color::hex(0x969695));
    const NVMMapRect before = view->mapRect();
    view->highlightRoute("C");
    view->removeUnHighlightRoute();
    EXPECT_EQ(view->routeIds(), std::vector<std::string>{"C"});
    EXPECT_EQ(view->routeOverlay("A"), nullptr);
    EXPECT_EQ(view->mapRect().size.width, before.size.width);
}

TEST(RouteOverlay, TurnCornerChangesOnlyWithADifferentFirstIndex) {
    auto view = overlayOf(threeRoutes(1));
    QMRouteOverlayView& a = *view->routeOverlay("A");
    view->setDirectionCornerIndexes(std::nullopt);  // none and none: unchanged
    EXPECT_FALSE(a.directionCornerIndexes());
    view->setDirectionCornerIndexes(std::vector<uint32_t>{0});  // first index 0, as none
    EXPECT_FALSE(a.directionCornerIndexes());
    view->setDirectionCornerIndexes(std::vector<uint32_t>{3});
    view->setDirectionCornerIndexes(std::vector<uint32_t>{3, 4});
    EXPECT_EQ(*a.directionCornerIndexes(), std::vector<uint32_t>{3});
}

TEST(RouteOverlay, ChevronCachesFollowNewTraffic) {
    // Point 2 is drawn from level 17 on; a traffic stretch starting there puts it in the
    // filtered list at every level from 7.
    Route r = route("A", {{0, 100}, {100, 100}, {200, 100}, {300, 100}, {400, 100}}, 1);
    r.levels = std::vector<int>{0, 0, 17, 0, 0};
    auto view = overlayOf({r, route("B", {{0, 300}, {400, 300}}, 1)});
    const NVMZoomScale z{16, 0.25f};
    drawTile(*view, 16);
    QMRouteOverlayView& a = *view->routeOverlay("A");
    EXPECT_EQ(*a.getFilterPointsForZoomScale(z), (std::vector<uint32_t>{0, 1, 3, 4}));
    view->setTraffic({jam(1, 0, 3), jam(3, 2, 3)}, "A");
    drawTile(*view, 16);
    EXPECT_EQ(*a.getFilterPointsForZoomScale(z), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

TEST(RouteOverlay, BadGeometryDrawsWhatItCanAndNeverBreaksTheTile) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<NVMMapPoint> points;
        bool painted;
    } cases[] = {
        {"one point", {at(100, 100)}, false},
        {"not-a-number joint", {at(0, 100), at(100, 100), {nan, nan}, at(400, 100)}, true},
        {"zero-length stretches", {at(0, 100), at(0, 100), at(200, 100), at(200, 100)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A sound route drawn after the bad one shows that the tile's context still works.
        Route bad{"X", c.points, {}, {}, {}};
        auto view = overlayOf({bad, route("Y", {{0, 400}, {500, 400}}, 1)});
        view->highlightRoute("X");
        view->setDirectionCornerIndexes(std::vector<uint32_t>{1});
        auto tile = drawTile(*view, 16);
        EXPECT_EQ(tile->pixel(75, 52) != gfx::Color::hex(kBackground).toArgb(), c.painted);
        EXPECT_NE(tile->pixel(100, 202), gfx::Color::hex(kBackground).toArgb());
    }
}

// The engine's thread draws at every level while the main thread changes the routes (the thread
// sanitizer build sees a race here); once it stops, a tile shows what an overlay given the same
// changes with nobody drawing shows: nothing the drawing cached on the way is left over.
TEST(RouteOverlay, DrawingWhileTheMainThreadChangesRoutes) {
    const auto change = [](ZVRouteOverlayView& view, int i) {
        view.setVisibleMapRect(NVMMapRect{{double(i), kTop - 600}, {600, 600}});
        view.setTraffic({jam(i % 4, 0, 3)}, "B");
        view.highlightRoute(i % 2 ? "B" : "A");
        view.setDirectionCornerIndexes(std::vector<uint32_t>{uint32_t(i % 4)});
    };
    auto view = overlayOf(threeRoutes(1));
    {
        sdk_test::EngineDrawing engine(view->nativeOverlay(), NQEMapRect{{0, kTop - 512}, 512, 512},
                                       [](int pass) { return 12 + pass % 6; });
        for (int i = 0; i < 40; ++i) {
            change(*view, i);
            view->mapPointInside(at(100, 150));
            engine.waitFor(1);
        }
    }
    auto fresh = overlayOf(threeRoutes(1));
    for (int i = 0; i < 40; ++i) change(*fresh, i);
    for (int level : {14, 16}) {
        SCOPED_TRACE(level);
        const auto drawn = drawTile(*view, level), expected = drawTile(*fresh, level);
        int differing = 0;
        for (int y = 0; y < kTilePixels; ++y)
            for (int x = 0; x < kTilePixels; ++x)
                differing += drawn->pixel(x, y) != expected->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
    EXPECT_NE(drawTile(*view, 16)->pixel(73, 77), gfx::Color::hex(kBackground).toArgb())
        << "B drawn";
}
