#include "mapengine/map/render/TileRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/geometry/PointSequence.h"
#include "mapengine/map/render/GLBitmap.h"
#include "mapengine/map/render/GLBitmapLoc.h"
#include "mapengine/map/render/RenderNode.h"
#include "mapengine/utility/utils/Logger.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/Paint.h"
#include "platform/gfx/PixelPack.h"

namespace mapengine {

using namespace VodizIva;

// Map units to the tile's pixels. Asking the tile takes powers: asked once per draw pass.
struct PixelMapper {
    explicit PixelMapper(const TileRender::Tile& t)
        : w(t.getPixelWidth()),
          h(t.getPixelHeight()),
          left(t.getGeoLeft()),
          top(t.getGeoTop()),
          gw(t.getGeoWidth()),
          gh(t.getGeoHeight()) {}
    float x(double mx) const { return float(std::trunc(w * (mx - left) / gw)); }
    float y(double my) const { return float(std::trunc(h * (top - my) / gh)); }
    double w, h, left, top, gw, gh;
};

namespace {

void addSequence(gfx::Path& path, const PointSequence* seq, const PixelMapper& m) {
    if (seq == nullptr) return;
    for (unsigned i = 0; i < seq->size(); ++i) {
        const float x = m.x(seq->getPointX(i)), y = m.y(seq->getPointY(i));
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
}

bool isBuildingFeature(const Feature* f) {
    return f->attribute != nullptr && f->attribute->name == "_LB_";
}

}  // namespace

namespace {

// True when every pixel of `b` has the bytes of its first one.
bool oneColour(const gfx::Bitmap& b) {
    const size_t bpp = size_t(gfx::bytesPerPixel(b.format())), rowBytes = size_t(b.width()) * bpp;
    const uint8_t* first = b.row(0);
    for (size_t x = bpp; x < rowBytes; x += bpp)
        if (std::memcmp(first, first + x, bpp) != 0) return false;
    for (int y = 1; y < b.height(); ++y)
        if (std::memcmp(first, b.row(y), rowBytes) != 0) return false;
    return true;
}

}  // namespace

// GCC leaves loops unvectorised at -O2 unless asked; clang vectorises them there already and
// knows no such attribute.
#if defined(__GNUC__) && !defined(__clang__)
#define ZUVO_VECTORIZE __attribute__((optimize("tree-vectorize")))
#else
#define ZUVO_VECTORIZE
#endif

// The same rounding as gfx::detail::packRow's tables, (v * top + 127) / 255, without them: the
// division is exact in shifts below 65535, and a loop of plain arithmetic vectorises.
ZUVO_VECTORIZE void packRow565(const uint32_t* src, uint8_t* dst, int width) {
    uint16_t* out = reinterpret_cast<uint16_t*>(dst);
    for (int x = 0; x < width; ++x) {
        const uint32_t p = src[x];
        const uint32_t r = (p & 0xFF) * 31 + 127, g = ((p >> 8) & 0xFF) * 63 + 127,
                       b = ((p >> 16) & 0xFF) * 31 + 127;
        out[x] = uint16_t((((r + 1 + (r >> 8)) >> 8) << 11) | (((g + 1 + (g >> 8)) >> 8) << 5) |
                          ((b + 1 + (b >> 8)) >> 8));
    }
}

// This thread's working pixels, and what the last tile left in them: on the background it
// started from, the span of each row it changed.
struct TileCanvas::Working {
    gfx::Bitmap pixels;
    bool spansKnown = false;
    uint32_t background = 0;
    std::vector<std::pair<int, int>> spans;
};

TileCanvas::TileCanvas(GLBitmapLoc& texture) {
    static thread_local Working working;
    work_ = &working;
    if (!texture.wrapInto(target_)) {
        canvas_ = std::make_unique<gfx::Canvas>(target_);
        return;
    }
    gfx::Bitmap& pixels = working.pixels;
    if (pixels.width() != target_.width() || pixels.height() != target_.height()) {
        pixels.allocPixels(gfx::PixelFormat::kARGB8888, target_.width(), target_.height());
        working.spansKnown = false;
    }
    uniform_ = oneColour(target_);
    if (uniform_) {
        gfx::detail::unpackRow(target_.format(), target_.row(0), &background_, 1);
        // A colour the texture format cannot give back is written back whole.
        uint8_t packed[4] = {};
        gfx::detail::packRow(target_.format(), &background_, packed, 1);
        uniform_ =
            std::memcmp(packed, target_.row(0), size_t(gfx::bytesPerPixel(target_.format()))) == 0;
    }
    const bool onlySpans = uniform_ && working.spansKnown && working.background == background_;
    for (int y = 0; y < target_.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels.row(y));
        if (onlySpans) {
            const auto [from, to] = working.spans[size_t(y)];
            std::fill(row + from, row + to, background_);
        } else if (uniform_) {
            std::fill_n(row, target_.width(), background_);
        } else {
            gfx::detail::unpackRow(target_.format(), target_.row(y), row, target_.width());
        }
    }
    working.spansKnown = false;  // until this tile's are known
    canvas_ = std::make_unique<gfx::Canvas>(pixels);
}

TileCanvas::~TileCanvas() {
    canvas_.reset();  // flushed
    if (target_.empty()) return;
    const int w = target_.width();
    const size_t bpp = size_t(gfx::bytesPerPixel(target_.format()));
    work_->spans.assign(size_t(target_.height()), {0, 0});
    for (int y = 0; y < target_.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(work_->pixels.row(y));
        int from = 0, to = w;
        if (uniform_) {
            while (from < w && row[from] == background_) ++from;
            if (from == w) continue;  // still the background the texture holds
            while (row[to - 1] == background_) --to;
            work_->spans[size_t(y)] = {from, to};
        }
        uint8_t* out = target_.row(y) + size_t(from) * bpp;
        if (target_.format() == gfx::PixelFormat::kRGB565)
            packRow565(row + from, out, to - from);
        else
            gfx::detail::packRow(target_.format(), row + from, out, to - from);
    }
    work_->spansKnown = uniform_;
    work_->background = background_;
}

void TileRender::filterTo(GeometryLayer* layer, Feature* feature, Geometry* geometry, int type,
                          std::vector<StyledFeature>& out) {
    if (layer == nullptr || feature == nullptr || geometry == nullptr) return;
    const int t = geometry->getType();
    if (t >= 4 && t <= 7) {
        auto* multi = static_cast<MultiGeometry*>(geometry);
        for (unsigned i = 0; i < multi->getSubGeometryCount(); ++i)
            filterTo(layer, feature, multi->getSubGeometry(i), type, out);
        return;
    }
    if (t != type) return;
    StyledFeature sf;
    sf.symbolizer = feature->geometryStyle;
    sf.bucketKey = sf.symbolizer != nullptr ? sf.symbolizer->index : -1;
    sf.geometry = geometry;
    sf.feature = feature;
    sf.layer = layer;
    if (type == 2) {
        Symbolizer* companion = feature->companionStyle;
        if (companion != nullptr && companion->getType() == Symbolizer::LINE) {
            StyledFeature c = sf;
            c.symbolizer = companion;
            c.bucketKey = companion->index;
            out.push_back(c);
        }
        if (feature->arrowStyle != nullptr && feature->arrowStyle->getType() == Symbolizer::LABEL)
            sf.labelSymbolizer = feature->arrowStyle;
    }
    out.push_back(sf);
}

void TileRender::filter(const Layers& layers, int type, std::vector<StyledFeature>& out) {
    for (GeometryLayer* layer : layers) {
        if (layer == nullptr) continue;
        for (Feature* f : layer->features)
            if (f != nullptr) filterTo(layer, f, f->geometry, type, out);
    }
    std::stable_sort(out.begin(), out.end(), [](const StyledFeature& a, const StyledFeature& b) {
        return a.bucketKey < b.bucketKey;
    });
}

bool TileRender::renderGeo(gfx::Canvas* canvas, const Layers& layers, const Tile& tile) {
    renderPolygons(canvas, layers, tile);
    renderLines(canvas, layers, tile);
    return true;
}

void TileRender::renderPolygons(gfx::Canvas* canvas, const Layers& layers, const Tile& tile) {
    std::vector<StyledFeature> features;
    filter(layers, 3, features);
    renderPolygons(canvas, features, tile);
}

void TileRender::renderLines(gfx::Canvas* canvas, const Layers& layers, const Tile& tile) {
    std::vector<StyledFeature> features;
    filter(layers, 2, features);
    for (const StyledFeature& f : features)
        if (f.symbolizer != nullptr && f.symbolizer->getType() == Symbolizer::LINE)
            renderLine(canvas, f, static_cast<LineSymbolizer*>(f.symbolizer), f.labelSymbolizer,
                       tile);
}

namespace {

// The pixels the polygons of the batch being gathered may paint, marked with the batch's
// stamp: a polygon that may paint one of them has to wait for the next batch. One per raster
// thread, kept from tile to tile.
struct BatchMask {
    int width = 0, height = 0;
    uint16_t stamp = 0;  // half a megabyte a thread for a 512-pixel tile
    std::vector<uint16_t> pixels;

    uint16_t nextStamp(int w, int h) {
        if (w != width || h != height || ++stamp == 0) {
            width = w, height = h;
            pixels.assign(size_t(w) * size_t(h), 0);
            stamp = 1;
        }
        return stamp;
    }
    bool marked(int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y) {
            const uint16_t* row = pixels.data() + size_t(y) * size_t(width);
            for (int x = x0; x < x1; ++x)
                if (row[x] == stamp) return true;
        }
        return false;
    }
    void mark(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            std::fill_n(pixels.data() + size_t(y) * size_t(width) + x0, x1 - x0, stamp);
    }
};

thread_local BatchMask gBatchMask;

// A polygon over more pixels than this is drawn on its own: marking them would cost more than
// the call it saves, and a large polygon seldom leaves room for others beside it.
constexpr int kMaxBatchedPixels = 64 * 64;
// Past the exact reach of a stroke, for Cairo's rounding to 1/256 of a pixel.
constexpr double kReachSlack = 1.0 / 64;
// The paint's miter limit, as renderLineWithCascades leaves it.
constexpr double kMiterLimit = 4;

// How far past the outline the polygon's strokes may paint, in pixels (a polygon's fill stays
// inside its outline). A join or cap left unsaid keeps the previous cascade's, so it counts
// as the widest.
double strokeReach(const std::vector<LineCascade*>& cascades) {
    double reach = 0;
    for (const LineCascade* c : cascades) {
        if (c == nullptr || (c->color >> 24) == 0) continue;
        const double half = (c->width > 0 ? double(c->width) : 1.0) / 2;
        const double join = (c->join == 1 || c->join == 3) ? half : half * kMiterLimit;
        const double cap = (c->cap == 1 || c->cap == 2) ? half : half * std::sqrt(2.0);
        reach = std::max({reach, join, cap});
    }
    return reach;
}

bool isIdentity(const gfx::Matrix& m) {
    return m.sx == 1 && m.kx == 0 && m.tx == 0 && m.ky == 0 && m.sy == 1 && m.ty == 0;
}

// The stroke paint of each visible cascade, in order, as renderLineWithCascades draws them: a
// join or cap left unsaid keeps the previous cascade's.
void cascadePaints(const std::vector<LineCascade*>& cascades, std::vector<gfx::Paint>& out) {
    out.clear();
    gfx::Paint paint;
    paint.style = gfx::Paint::Style::kStroke;
    for (const LineCascade* c : cascades) {
        if (c == nullptr || (c->color >> 24) == 0) continue;
        paint.color = c->color;
        paint.strokeWidth = c->width;
        paint.antiAlias = true;
        if (c->join == 1) paint.join = gfx::Paint::Join::kBevel;
        if (c->join == 2) paint.join = gfx::Paint::Join::kMiter;
        if (c->join == 3) paint.join = gfx::Paint::Join::kRound;
        if (c->cap == 1) paint.cap = gfx::Paint::Cap::kButt;
        if (c->cap == 2) paint.cap = gfx::Paint::Cap::kRound;
        if (c->cap == 3) paint.cap = gfx::Paint::Cap::kSquare;
        if (c->dashes.size() >= 2)
            paint.dashIntervals = c->dashes;
        else
            paint.dashIntervals.clear();
        paint.dashPhase = 0;
        out.push_back(paint);
    }
}

// What Cairo's stroke of an outline covers, kept by the outline's shape and the stroke's
// paint: on a tile every point sits on a whole pixel, and Cairo's coverage moves with a whole
// pixel's shift unchanged, so the small houses of a town, which repeat a few dozen shapes,
// are stroked once each and then blended from their coverage. Cairo strokes thousands of
// small outlines slowly, the fixed cost of its stroker and scan converter per outline being
// most of it. One per raster thread, kept from tile to tile and emptied when it grows past
// its bound.
class OutlineCoverage {
  public:
    void forget() {
        std::unordered_map<std::string, std::vector<uint8_t>>().swap(kept_);
        bytes_ = 0;
    }

    // The coverage of `path` (whole-pixel points) stroked with `paint` over the box
    // [x0, x1) x [y0, y1), in pixels relative to the path's first point: width x height bytes.
    // Valid until the next call.
    const std::vector<uint8_t>& of(const gfx::Path& path, const gfx::Paint& paint, int x0, int y0,
                                   int x1, int y1) {
        key_.clear();
        const auto put = [&](const auto& v) {
            key_.append(reinterpret_cast<const char*>(&v), sizeof v);
        };
        put(paint.strokeWidth), put(paint.join), put(paint.cap), put(paint.miterLimit);
        put(paint.dashPhase), put(paint.dashIntervals.size());
        for (float d : paint.dashIntervals) put(d);
        put(x0), put(y0), put(x1), put(y1);
        const gfx::Point origin = path.points().front();
        size_t i = 0;
        for (gfx::Path::Verb v : path.verbs()) {
            put(v);
            if (v == gfx::Path::Verb::kClose) continue;
            put(int32_t(path.points()[i].x - origin.x)),
                put(int32_t(path.points()[i].y - origin.y));
            ++i;
        }
        auto found = kept_.find(key_);
        if (found != kept_.end()) return found->second;
        if (bytes_ > kMaxBytes) kept_.clear(), bytes_ = 0;
        const int w = x1 - x0, h = y1 - y0;
        std::vector<uint8_t> coverage(size_t(w) * size_t(h));
        gfx::Bitmap pixels;
        if (pixels.allocPixels(gfx::PixelFormat::kARGB8888, w, h)) {
            shifted_.rewind();
            const float dx = -origin.x - float(x0), dy = -origin.y - float(y0);
            i = 0;
            for (gfx::Path::Verb v : path.verbs()) {
                if (v == gfx::Path::Verb::kClose) {
                    shifted_.close();
                    continue;
                }
                const gfx::Point p = path.points()[i++];
                if (v == gfx::Path::Verb::kMove)
                    shifted_.moveTo(p.x + dx, p.y + dy);
                else
                    shifted_.lineTo(p.x + dx, p.y + dy);
            }
            {
                gfx::Canvas canvas(pixels);
                gfx::Paint white = paint;
                white.color = 0xFFFFFFFF;
                canvas.drawPath(shifted_, white);
            }
            // White over nothing: every channel holds the coverage; alpha is the fourth byte.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    coverage[size_t(y) * size_t(w) + size_t(x)] = pixels.row(y)[4 * x + 3];
        }
        bytes_ += coverage.size() + key_.size() + 64;
        return kept_.emplace(key_, std::move(coverage)).first->second;
    }

  private:
    // A town's worth of house shapes many times over, in a few hundred kilobytes.
    static constexpr size_t kMaxBytes = 512 * 1024;
    std::unordered_map<std::string, std::vector<uint8_t>> kept_;
    size_t bytes_ = 0;
    std::string key_;
    gfx::Path shifted_;
};

thread_local OutlineCoverage gOutlineCoverage;

// Strokes the outline of a polygon already filled from its kept coverage, cascade by cascade;
// false, with nothing drawn, where that cannot give Cairo's pixels: points off whole pixels,
// a see-through cascade, or strokes that reach past the canvas.
bool strokeFromCoverage(gfx::Canvas* canvas, const gfx::Path& path,
                        const std::vector<LineCascade*>& cascades, double reach) {
    static thread_local std::vector<gfx::Paint> paints;
    cascadePaints(cascades, paints);
    if (paints.empty()) return true;
    for (const gfx::Paint& p : paints)
        if ((p.color >> 24) != 0xFF) return false;
    constexpr float kFar = 1 << 20;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const gfx::Point& p : path.points()) {
        if (!(std::fabs(p.x) < kFar && std::fabs(p.y) < kFar) || p.x != std::floor(p.x) ||
            p.y != std::floor(p.y))
            return false;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // A pixel beyond the reach, so that Cairo never clips the stroke it keeps.
    const int margin = int(std::ceil(reach)) + 1;
    const gfx::Point origin = path.points().front();
    const int x0 = int(minX - origin.x) - margin, x1 = int(maxX - origin.x) + margin + 1;
    const int y0 = int(minY - origin.y) - margin, y1 = int(maxY - origin.y) + margin + 1;
    const int left = int(origin.x) + x0, top = int(origin.y) + y0;
    if (left < 0 || top < 0 || int(origin.x) + x1 > canvas->width() ||
        int(origin.y) + y1 > canvas->height())
        return false;
    bool first = true;
    for (const gfx::Paint& p : paints) {
        const std::vector<uint8_t>& coverage = gOutlineCoverage.of(path, p, x0, y0, x1, y1);
        if (!canvas->blendCoverage(coverage.data(), x1 - x0, y1 - y0, left, top, p.color)) {
            // Nothing of it drawn yet: Cairo strokes it all. Otherwise the rest, one by one.
            if (first) return false;
            canvas->drawPath(path, p);
        }
        first = false;
    }
    return true;
}

}  // namespace

void TileRender::forgetKeptOutlines() {
    gOutlineCoverage.forget();
}

void TileRender::renderPolygons(gfx::Canvas* canvas, const std::vector<StyledFeature>& features,
                                const Tile& tile) {
    const PixelMapper m(tile);
    for (const StyledFeature& f : features) batchPolygon(canvas, f, m);
    drawBatch();
}

double TileRender::renderPolygon(gfx::Canvas* canvas, const StyledFeature& f, const Tile& tile) {
    batchPolygon(canvas, f, PixelMapper(tile));
    drawBatch();
    return 0;
}

bool TileRender::batchPolygon(gfx::Canvas* canvas, const StyledFeature& f, const PixelMapper& m) {
    if (canvas == nullptr || f.geometry == nullptr || f.symbolizer == nullptr ||
        f.geometry->getType() != 3)
        return false;
    if (f.symbolizer->getType() != Symbolizer::REGION) {
        zedor::utils::logger::warn("TileRender", "style not found for polygon");
        return false;
    }
    auto* style = static_cast<RegionSymbolizer*>(f.symbolizer);
    if ((style->fillColor >> 24) == 0) return false;
    auto* polygon = static_cast<GeoPolygon*>(f.geometry);
    path.rewind();
    addSequence(path, polygon->getPointSequence(), m);
    for (unsigned i = 0; i < polygon->getHoleCount(); ++i)
        addSequence(path, polygon->getHolePointSequence(i), m);
    if (path.isEmpty()) return false;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const gfx::Point& p : path.points()) {
        // A point that is not a number leaves the polygon undrawn, as the canvas would.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        minX = std::min(minX, double(p.x)), maxX = std::max(maxX, double(p.x));
        minY = std::min(minY, double(p.y)), maxY = std::max(maxY, double(p.y));
    }
    const double reach = strokeReach(style->cascades) + kReachSlack;
    const int w = canvas->width(), h = canvas->height();
    const auto clamp = [](double v, int hi) { return int(std::clamp(v, 0.0, double(hi))); };
    const int x0 = clamp(std::floor(minX - reach), w), x1 = clamp(std::ceil(maxX + reach), w);
    const int y0 = clamp(std::floor(minY - reach), h), y1 = clamp(std::ceil(maxY + reach), h);
    const bool identity = isIdentity(canvas->totalMatrix());
    // Nothing of it can reach the canvas: a tile's data reaches past its edges, where Cairo
    // would only clip it all away.
    if (identity && std::isfinite(reach) && (x0 >= x1 || y0 >= y1)) return false;
    const bool batchable =
        std::isfinite(reach) && identity && (x1 - x0) * (y1 - y0) <= kMaxBatchedPixels;
    if (canvas != batchCanvas_ || style != batchStyle_ || !batchable ||
        (!batch_.isEmpty() && gBatchMask.marked(x0, y0, x1, y1)))
        drawBatch();
    if (batch_.isEmpty()) gBatchMask.nextStamp(w, h);
    batchCanvas_ = canvas;
    batchStyle_ = style;
    // None of the batch's outlines can reach this polygon's pixels: it may be filled now.
    const bool filled = canvas->fillAliased(path, style->fillColor);
    // And outlined now, where its outline's coverage is known: nothing of it is left for the
    // batch's strokes.
    if (filled && batchable && strokeFromCoverage(canvas, path, style->cascades, reach))
        return true;
    const std::vector<gfx::Point>& points = path.points();
    size_t i = 0;
    for (gfx::Path::Verb v : path.verbs()) {
        if (v == gfx::Path::Verb::kMove) {
            batch_.moveTo(points[i].x, points[i].y);
            if (!filled) batchFill_.moveTo(points[i].x, points[i].y);
        } else {
            batch_.lineTo(points[i].x, points[i].y);
            if (!filled) batchFill_.lineTo(points[i].x, points[i].y);
        }
        ++i;
    }
    if (batchable)
        gBatchMask.mark(x0, y0, x1, y1);
    else
        drawBatch();
    return true;
}

void TileRender::drawBatch() {
    if (batch_.isEmpty() || batchCanvas_ == nullptr || batchStyle_ == nullptr) {
        batch_.rewind();
        batchFill_.rewind();
        return;
    }
    if (!batchFill_.isEmpty()) {
        gfx::Paint paint;
        paint.antiAlias = false;
        paint.style = gfx::Paint::Style::kFill;
        paint.color = batchStyle_->fillColor;
        batchCanvas_->drawPath(batchFill_, paint);
    }
    renderLineWithCascades(batchCanvas_, batch_, batchStyle_->cascades);
    batch_.rewind();
    batchFill_.rewind();
}

double TileRender::renderLine(gfx::Canvas* canvas, const StyledFeature& f, LineSymbolizer* style,
                              LabelSymbolizer* arrow, const Tile& tile) {
    if (canvas == nullptr || f.geometry == nullptr || style == nullptr || style->cascades.empty() ||
        tile.getLayer() == nullptr)
        return 0;
    bool visibleCascade = false;
    for (const LineCascade* c : style->cascades)
        visibleCascade |= c != nullptr && (c->color >> 24) != 0;
    if (!visibleCascade && arrow == nullptr) return 0;
    if (f.geometry->getType() != 2) return 0;
    const PixelMapper m(tile);
    const PointSequence* seq = static_cast<GeoLine*>(f.geometry)->getPointSequence();
    path.rewind();
    addSequence(path, seq, m);
    renderLineWithCascades(canvas, path, style->cascades);

    if (arrow == nullptr || seq == nullptr || seq->size() < 2) return 0;
    auto* rotate = dynamic_cast<LabelCreatorRotate*>(arrow->getLabelCreator());
    TextEffect* effect = arrow->getTextEffect();
    if (rotate == nullptr || effect == nullptr || rotate->fixedText.empty()) return 0;
    gfx::Paint paint;
    paint.textSize = effect->getFontSize();
    paint.antiAlias = true;
    paint.color = effect->getFontColor();
    const double S = rotate->repeatDistance, W = m.w, H = m.h;
    if (!(S > 0)) return 0;
    double d = rotate->startOffset + S;
    double ax = m.x(seq->getPointX(0)), ay = m.y(seq->getPointY(0));
    for (unsigned i = 1; i < seq->size(); ++i) {
        const double bx = m.x(seq->getPointX(i)), by = m.y(seq->getPointY(i));
        double len = std::hypot(bx - ax, by - ay);
        while (len > d) {
            ax += (bx - ax) * d / len;
            ay += (by - ay) * d / len;
            len -= d;
            d = S;
            if (ax >= 0 && ax <= W && ay >= 0 && ay <= H && len > 0) {
                gfx::Path segment;
                segment.moveTo(float(ax), float(ay));
                segment.lineTo(float(bx + 40 * (bx - ax) / len), float(by + 40 * (by - ay) / len));
                canvas->drawTextOnPathHV(rotate->fixedText, segment, 0, 0.25f * paint.textSize,
                                         paint);
            }
        }
        d -= len;
        ax = bx, ay = by;
    }
    return 0;
}

void renderLineWithCascades(gfx::Canvas* canvas, const gfx::Path& path,
                            const std::vector<LineCascade*>& cascades) {
    static thread_local std::vector<gfx::Paint> paints;
    cascadePaints(cascades, paints);
    for (const gfx::Paint& paint : paints) canvas->drawPath(path, paint);
}

bool TileRender::renderImg(gfx::Canvas* canvas, const std::string& bytes,
                           const framework::Point3D<double>& tl,
                           const framework::Point3D<double>& br, const Tile&) {
    if (canvas == nullptr) return false;
    gfx::Bitmap picture;
    if (!vodiziva::engine::graphics::ImageDecoder::DecodeMemory(bytes.data(), bytes.size(),
                                                                &picture))
        return false;
    const gfx::Rect src{0, 0, float(picture.width()), float(picture.height())};
    const gfx::Rect dst{float(tl.x), float(tl.y), float(tl.x + (br.x - tl.x)),
                        float(tl.y + (br.y - tl.y))};
    canvas->drawBitmapRect(picture, &src, dst);
    return true;
}

void TileRender::renderBuildings(const Layers& layers, const Tile& tile,
                                 std::vector<RenderNode*>& nodes) {
    std::vector<StyledFeature> features;
    filter(layers, 3, features);
    auto* node = new BuildingNode(tile.getLevel());
    node->origin = tile.getGeoLeftBottom();
    node->counter1 = 0;
    node->counter2 = node->counter3 = tile.getLevel();
    node->counter4 = 0;
    // Room for every wall and roof up front: a dense tile raises thousands of blocks.
    size_t triangles = 0;
    for (const StyledFeature& f : features)
        if (f.symbolizer == nullptr && f.feature != nullptr && isBuildingFeature(f.feature) &&
            f.geometry != nullptr && f.geometry->getType() == 3)
            if (const PointSequence* ring =
                    static_cast<GeoPolygon*>(f.geometry)->getPointSequence())
                triangles += 3 * size_t(ring->size());
    // Four corners a wall and the ring again for the roof; two triangles a wall, one a corner
    // of the roof.
    node->mesh.reserve(5 * triangles / 3);
    node->indices.reserve(3 * triangles);
    double highest = 0;
    for (const StyledFeature& f : features)
        highest = std::max(highest, renderBuilding(f, tile, *node));
    node->height = int(highest);
    node->pack();
    if (highest > 0)
        nodes.push_back(node);
    else
        delete node;
}

double TileRender::renderBuilding(const StyledFeature& f, const Tile& tile, BuildingNode& node) {
    if (f.symbolizer != nullptr || f.feature == nullptr || !isBuildingFeature(f.feature) ||
        f.geometry == nullptr || f.geometry->getType() != 3)
        return -1;
    const PointSequence* ring = static_cast<GeoPolygon*>(f.geometry)->getPointSequence();
    if (ring == nullptr) return -1;
    const double left = tile.getGeoLeft(), bottom = tile.getGeoBottom();
    const double h = double(f.feature->attribute->floats[0]) * 1.6;
    const unsigned n = ring->size();
    // Kept from building to building: a dense tile raises thousands.
    static thread_local std::vector<TPPLPoint> pts;
    static thread_local std::vector<uint32_t> roof;
    pts.resize(n);
    for (unsigned i = 0; i < n; ++i)
        pts[i] = {ring->getPointX(i) - left, ring->getPointY(i) - bottom};
    roof.clear();
    triangulateEarClipping(pts, roof);
    node.addBlock(pts, h, roof);
    return h;
}

namespace {

struct EarVertex {
    TPPLPoint p;
    bool active = true, convex = false, ear = false;
    double angle = 0;
    int prev = 0, next = 0;
};

bool isConvex(const TPPLPoint& a, const TPPLPoint& p, const TPPLPoint& b) {
    return (b.y - a.y) * (p.x - a.x) - (b.x - a.x) * (p.y - a.y) > 0;
}

bool inTriangle(const TPPLPoint& u, const TPPLPoint& v, const TPPLPoint& w, const TPPLPoint& q) {
    if ((v.y - u.y) * (q.x - u.x) - (v.x - u.x) * (q.y - u.y) > 0) return false;
    if ((w.y - v.y) * (q.x - v.x) - (w.x - v.x) * (q.y - v.y) > 0) return false;
    if ((u.y - w.y) * (q.x - w.x) - (u.x - w.x) * (q.y - w.y) > 0) return false;
    return true;
}

bool same(const TPPLPoint& a, const TPPLPoint& b) {
    return a.x == b.x && a.y == b.y;
}

void unit(double& x, double& y) {
    const double l = std::hypot(x, y);
    if (l > 0)
        x /= l, y /= l;
    else
        x = y = 0;
}

void updateVertex(std::vector<EarVertex>& v, int i) {
    const TPPLPoint &a = v[size_t(v[size_t(i)].prev)].p, &p = v[size_t(i)].p,
                    &b = v[size_t(v[size_t(i)].next)].p;
    EarVertex& e = v[size_t(i)];
    e.convex = isConvex(a, p, b);
    double ax = a.x - p.x, ay = a.y - p.y, bx = b.x - p.x, by = b.y - p.y;
    unit(ax, ay);
    unit(bx, by);
    e.angle = ax * bx + ay * by;
    e.ear = false;
    if (!e.convex) return;
    e.ear = true;
    for (const EarVertex& o : v) {
        if (same(o.p, a) || same(o.p, p) || same(o.p, b)) continue;
        if (inTriangle(a, p, b, o.p)) {
            e.ear = false;
            return;
        }
    }
}

}  // namespace

bool triangulateEarClipping(const std::vector<TPPLPoint>& poly,
                            std::list<std::vector<TPPLPoint>>& out) {
    std::vector<TPPLPoint> flat;
    const bool finished = triangulateEarClipping(poly, flat);
    for (size_t t = 0; t + 3 <= flat.size(); t += 3)
        out.push_back({flat[t], flat[t + 1], flat[t + 2]});
    return finished;
}

bool triangulateEarClipping(const std::vector<TPPLPoint>& poly, std::vector<TPPLPoint>& out) {
    static thread_local std::vector<uint32_t> corners;
    corners.clear();
    const bool finished = triangulateEarClipping(poly, corners);
    for (const uint32_t i : corners) out.push_back(poly[i]);
    return finished;
}

bool triangulateEarClipping(const std::vector<TPPLPoint>& poly, std::vector<uint32_t>& out) {
    const int n = int(poly.size());
    if (n < 3) return false;
    if (n == 3) {
        out.insert(out.end(), {0, 1, 2});
        return true;
    }
    static thread_local std::vector<EarVertex> v;
    v.assign(static_cast<size_t>(n), EarVertex());
    for (int i = 0; i < n; ++i) {
        v[size_t(i)].p = poly[size_t(i)];
        v[size_t(i)].prev = (i + n - 1) % n;
        v[size_t(i)].next = (i + 1) % n;
    }
    for (int i = 0; i < n; ++i) updateVertex(v, i);
    for (int step = 0; step < n - 3; ++step) {
        int best = -1;
        for (int i = 0; i < n; ++i) {
            const EarVertex& e = v[size_t(i)];
            if (!e.active || !e.ear) continue;
            if (best < 0 || e.angle > v[size_t(best)].angle) best = i;
        }
        if (best < 0) return false;
        EarVertex& e = v[size_t(best)];
        out.insert(out.end(), {uint32_t(e.prev), uint32_t(best), uint32_t(e.next)});
        e.active = false;
        v[size_t(e.prev)].next = e.next;
        v[size_t(e.next)].prev = e.prev;
        if (step == n - 4) break;
        updateVertex(v, e.prev);
        updateVertex(v, e.next);
    }
    for (int i = 0; i < n; ++i) {
        if (!v[size_t(i)].active) continue;
        out.insert(out.end(),
                   {uint32_t(v[size_t(i)].prev), uint32_t(i), uint32_t(v[size_t(i)].next)});
        break;
    }
    return true;
}

}  // namespace mapengine
