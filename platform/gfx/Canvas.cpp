#include "platform/gfx/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/Paint.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/PixelPack.h"
#include "platform/gfx/TypefaceImpl.h"

namespace gfx {

namespace {

// Working pixels hold R, G, B, A bytes where Cairo expects B, G, R, A: Cairo's red is our blue.
void setColor(cairo_t* cr, Argb c) {
    cairo_set_source_rgba(cr, blueOf(c) / 255.0, greenOf(c) / 255.0, redOf(c) / 255.0,
                          alphaOf(c) / 255.0);
}

void appendPath(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    const auto& pts = path.points();
    size_t pi = 0;
    for (Path::Verb v : path.verbs()) {
        switch (v) {
            case Path::Verb::kMove:
                cairo_move_to(cr, pts[pi].x, pts[pi].y);
                pi += 1;
                break;
            case Path::Verb::kLine:
                cairo_line_to(cr, pts[pi].x, pts[pi].y);
                pi += 1;
                break;
            case Path::Verb::kQuad: {
                double x0, y0;
                cairo_get_current_point(cr, &x0, &y0);
                const Point c = pts[pi], e = pts[pi + 1];
                cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0),
                               e.x + 2.0 / 3 * (c.x - e.x), e.y + 2.0 / 3 * (c.y - e.y), e.x, e.y);
                pi += 2;
                break;
            }
            case Path::Verb::kCubic:
                cairo_curve_to(cr, pts[pi].x, pts[pi].y, pts[pi + 1].x, pts[pi + 1].y,
                               pts[pi + 2].x, pts[pi + 2].y);
                pi += 3;
                break;
            case Path::Verb::kClose:
                cairo_close_path(cr);
                break;
        }
    }
}

bool finite(double v) {
    return std::isfinite(v);
}
bool finite(const Rect& r) {
    return finite(r.left) && finite(r.top) && finite(r.right) && finite(r.bottom);
}

// Cairo's errors are sticky: one singular or non-finite matrix, coordinate or width would
// silence the canvas for the rest of the tile. Such input is refused at the door instead.
bool setUsableMatrix(cairo_t* cr, const cairo_matrix_t& m) {
    cairo_matrix_t inverse = m;
    if (!finite(m.xx) || !finite(m.yx) || !finite(m.xy) || !finite(m.yy) || !finite(m.x0) ||
        !finite(m.y0) || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    cairo_set_matrix(cr, &m);
    return true;
}

bool finitePoints(const Path& path) {
    for (const Point& p : path.points()) {
        if (!finite(p.x) || !finite(p.y)) return false;
    }
    return true;
}

bool usableDash(const std::vector<float>& d) {
    if (d.size() < 2 || d.size() % 2 != 0) return false;
    float sum = 0;
    for (float v : d) {
        if (!(v >= 0) || !std::isfinite(v)) return false;
        sum += v;
    }
    return sum > 0;
}

void setStroke(cairo_t* cr, const Paint& p) {
    cairo_set_line_width(cr, p.strokeWidth > 0 ? p.strokeWidth : 1.0);
    cairo_set_miter_limit(cr, p.miterLimit);
    switch (p.join) {
        case Paint::Join::kMiter:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            break;
        case Paint::Join::kRound:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            break;
        case Paint::Join::kBevel:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
            break;
    }
    switch (p.cap) {
        case Paint::Cap::kButt:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            break;
        case Paint::Cap::kRound:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            break;
        case Paint::Cap::kSquare:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
            break;
    }
    if (usableDash(p.dashIntervals)) {
        std::vector<double> d(p.dashIntervals.begin(), p.dashIntervals.end());
        cairo_set_dash(cr, d.data(), int(d.size()), p.dashPhase);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

// A bitmap as a Cairo source, converted to working pixels when it is not one already.
class SourceSurface {
  public:
    SourceSurface(const Bitmap& bm, const std::optional<ColorMatrix>& filter) {
        const bool direct = bm.format() == PixelFormat::kARGB8888 && bm.rowBytes() % 4 == 0 &&
                            (!filter || filter->isIdentity());
        if (direct) {
            surface_ = cairo_image_surface_create_for_data(
                static_cast<unsigned char*>(const_cast<void*>(bm.pixels())), CAIRO_FORMAT_ARGB32,
                bm.width(), bm.height(), bm.rowBytes());
            return;
        }
        pixels_.resize(size_t(bm.width()) * bm.height());
        for (int y = 0; y < bm.height(); ++y) {
            uint32_t* row = &pixels_[size_t(y) * bm.width()];
            detail::unpackRow(bm.format(), bm.row(y), row, bm.width());
            // A8 is a mask: the paint's colour is filtered instead of its pixels.
            if (filter && bm.format() != PixelFormat::kA8) {
                for (int x = 0; x < bm.width(); ++x) {
                    row[x] = detail::premultiply(filter->apply(detail::unpremultiply(row[x])));
                }
            }
        }
        surface_ = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels_.data()), CAIRO_FORMAT_ARGB32, bm.width(),
            bm.height(), bm.width() * 4);
    }
    ~SourceSurface() { cairo_surface_destroy(surface_); }
    cairo_surface_t* get() const { return surface_; }

  private:
    std::vector<uint32_t> pixels_;
    cairo_surface_t* surface_ = nullptr;
};

}  // namespace

struct Canvas::Impl {
    Bitmap& target;
    std::vector<uint32_t> scratch;  // working pixels for every target but a plain 8888 one
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::optional<ColorMatrix> filter;
    bool dirty = false;

    explicit Impl(Bitmap& bm) : target(bm) {
        if (bm.empty()) return;
        if (bm.format() == PixelFormat::kARGB8888 && bm.rowBytes() % 4 == 0) {
            surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(bm.pixels()),
                                                          CAIRO_FORMAT_ARGB32, bm.width(),
                                                          bm.height(), bm.rowBytes());
        } else {
            scratch.resize(size_t(bm.width()) * bm.height());
            for (int y = 0; y < bm.height(); ++y) {
                detail::unpackRow(bm.format(), bm.row(y), &scratch[size_t(y) * bm.width()],
                                  bm.width());
            }
            surface = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(scratch.data()), CAIRO_FORMAT_ARGB32, bm.width(),
                bm.height(), bm.width() * 4);
        }
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return;
        cr = cairo_create(surface);
    }
    ~Impl() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }

    Argb filtered(Argb c) const { return filter ? filter->apply(c) : c; }

    void flush() {
        if (!cr || !dirty) return;
        cairo_surface_flush(surface);
        if (!scratch.empty()) {
            for (int y = 0; y < target.height(); ++y) {
                detail::packRow(target.format(), &scratch[size_t(y) * target.width()],
                                target.row(y), target.width());
            }
        }
        dirty = false;
    }

    void drawGlyphs(const std::vector<cairo_glyph_t>& glyphs,
                    const std::vector<cairo_matrix_t>* placed, const Paint& paint);
};

Canvas::Canvas(Bitmap& target) : impl_(std::make_unique<Impl>(target)) {}

Canvas::~Canvas() {
    flush();
}

bool Canvas::valid() const {
    return impl_->cr != nullptr;
}
int Canvas::width() const {
    return impl_->target.width();
}
int Canvas::height() const {
    return impl_->target.height();
}
void Canvas::flush() {
    impl_->flush();
}

int Canvas::save() {
    if (impl_->cr) cairo_save(impl_->cr);
    return saveCount_++;
}

void Canvas::restore() {
    if (saveCount_ <= 1) return;  // the first state is never popped
    if (impl_->cr) cairo_restore(impl_->cr);
    --saveCount_;
}

void Canvas::restoreToCount(int count) {
    while (saveCount_ > std::max(count, 1)) restore();
}

void Canvas::translate(float dx, float dy) {
    concat(Matrix::translate(dx, dy));
}
void Canvas::scale(float sx, float sy) {
    concat(Matrix::scale(sx, sy));
}
void Canvas::rotate(float degrees) {
    concat(Matrix::rotate(degrees));
}

void Canvas::concat(const Matrix& m) {
    if (!impl_->cr) return;
    cairo_matrix_t add, current, result;
    cairo_matrix_init(&add, m.sx, m.ky, m.kx, m.sy, m.tx, m.ty);
    cairo_get_matrix(impl_->cr, &current);
    cairo_matrix_multiply(&result, &add, &current);
    setUsableMatrix(impl_->cr, result);
}

void Canvas::setMatrix(const Matrix& m) {
    if (!impl_->cr) return;
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.sx, m.ky, m.kx, m.sy, m.tx, m.ty);
    setUsableMatrix(impl_->cr, cm);
}

Matrix Canvas::totalMatrix() const {
    if (!impl_->cr) return {};
    cairo_matrix_t cm;
    cairo_get_matrix(impl_->cr, &cm);
    return {cm.xx, cm.xy, cm.x0, cm.yx, cm.yy, cm.y0};
}

void Canvas::clipRect(const Rect& r) {
    cairo_t* cr = impl_->cr;
    if (!cr) return;
    const cairo_antialias_t aa = cairo_get_antialias(cr);
    cairo_new_path(cr);
    // A rectangle that is not a number clips everything away.
    const Rect clip = finite(r) ? r : Rect{};
    cairo_rectangle(cr, clip.left, clip.top, clip.width(), clip.height());
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_clip(cr);
    cairo_set_antialias(cr, aa);
}

void Canvas::setDrawFilter(std::optional<ColorMatrix> filter) {
    if (filter && filter->isIdentity()) filter.reset();
    impl_->filter = std::move(filter);
}

void Canvas::clear(Argb color) {
    cairo_t* cr = impl_->cr;
    if (!cr) return;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(cr, impl_->filtered(color));
    cairo_paint(cr);
    cairo_restore(cr);
    impl_->dirty = true;
}

void Canvas::drawColor(Argb color) {
    cairo_t* cr = impl_->cr;
    if (!cr) return;
    setColor(cr, impl_->filtered(color));
    cairo_paint(cr);
    impl_->dirty = true;
}

void Canvas::drawPath(const Path& path, const Paint& paint) {
    cairo_t* cr = impl_->cr;
    if (!cr || path.isEmpty() || !finitePoints(path)) return;
    if (paint.style != Paint::Style::kFill &&
        !(paint.strokeWidth >= 0 && finite(paint.strokeWidth))) {
        return;
    }
    appendPath(cr, path);
    cairo_set_antialias(cr, paint.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    setColor(cr, impl_->filtered(paint.color));
    if (paint.style != Paint::Style::kStroke) {
        cairo_set_fill_rule(cr, path.fillType() == Path::FillType::kWinding
                                    ? CAIRO_FILL_RULE_WINDING
                                    : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill_preserve(cr);
    }
    if (paint.style != Paint::Style::kFill) {
        setStroke(cr, paint);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
    impl_->dirty = true;
}

namespace {

// 24.8 fixed point, as Cairo takes device coordinates (to nearest, ties to even).
int64_t toFixed(double v) {
    return int64_t(std::nearbyint(v * 256));
}

// a / b rounded down, b > 0.
int64_t floorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

struct AliasedEdge {
    int64_t x0, y0, x1, y1;  // fixed, y0 < y1
    int winding;
};

}  // namespace

bool Canvas::fillAliased(const Path& path, Argb color) {
    cairo_t* cr = impl_->cr;
    if (!cr) return false;
    const Argb c = impl_->filtered(color);
    if (alphaOf(c) != 255) return false;
    // Working pixels hold R, G, B, A bytes: Cairo's 0xAARRGGBB word with red and blue swapped.
    const uint32_t pixel = 0xFF000000u | (blueOf(c) << 16) | (greenOf(c) << 8) | redOf(c);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != std::floor(m.x0) ||
        m.y0 != std::floor(m.y0))
        return false;
    for (Path::Verb v : path.verbs())
        if (v != Path::Verb::kMove && v != Path::Verb::kLine && v != Path::Verb::kClose)
            return false;
    if (path.isEmpty() || !finitePoints(path)) return true;  // drawPath draws nothing either
    // Far beyond any canvas: Cairo's own range, and products that would not fit 64 bits.
    constexpr float kFar = 1 << 20;
    for (const Point& p : path.points())
        if (std::fabs(p.x) > kFar || std::fabs(p.y) > kFar) return false;
    if (std::fabs(m.x0) > kFar || std::fabs(m.y0) > kFar) return false;
    // Clips are pixel-aligned rectangles, so their intersection is one.
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    const int clipX0 = std::max(0, int(std::lround(cx0 + m.x0))),
              clipY0 = std::max(0, int(std::lround(cy0 + m.y0)));
    const int clipX1 = std::min(width(), int(std::lround(cx1 + m.x0))),
              clipY1 = std::min(height(), int(std::lround(cy1 + m.y0)));
    static thread_local std::vector<AliasedEdge> edges;
    edges.clear();
    const auto& pts = path.points();
    int64_t startX = 0, startY = 0, lastX = 0, lastY = 0;
    int64_t top = INT64_MAX, bottom = INT64_MIN;
    const auto edge = [&](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
        if (ay == by) return;
        if (ay < by)
            edges.push_back({ax, ay, bx, by, 1});
        else
            edges.push_back({bx, by, ax, ay, -1});
        top = std::min({top, ay, by});
        bottom = std::max({bottom, ay, by});
    };
    size_t pi = 0;
    for (Path::Verb v : path.verbs()) {
        if (v == Path::Verb::kClose) {
            edge(lastX, lastY, startX, startY);
            lastX = startX, lastY = startY;
            continue;
        }
        const int64_t x = toFixed(pts[pi].x + m.x0), y = toFixed(pts[pi].y + m.y0);
        ++pi;
        if (v == Path::Verb::kMove) {
            edge(lastX, lastY, startX, startY);  // a fill closes every contour
            startX = lastX = x, startY = lastY = y;
        } else {
            edge(lastX, lastY, x, y);
            lastX = x, lastY = y;
        }
    }
    edge(lastX, lastY, startX, startY);
    if (edges.empty()) return true;
    // Cairo clips a polygon that reaches past the clip to it first, which moves crossings on
    // the rows that cross the edge: such a polygon is left to it.
    for (const AliasedEdge& e : edges)
        if (std::min(e.x0, e.x1) < int64_t(clipX0) * 256 ||
            std::max(e.x0, e.x1) > int64_t(clipX1) * 256 || e.y0 < int64_t(clipY0) * 256 ||
            e.y1 > int64_t(clipY1) * 256)
            return false;
    // Cairo samples a row a 256th above its middle.
    constexpr int64_t kRowMiddle = 128, kRowSample = 127;
    const int rowFrom = std::max<int64_t>(clipY0, floorDiv(top - kRowMiddle + 255, 256));
    const int rowTo = std::min<int64_t>(clipY1, floorDiv(bottom - kRowMiddle + 255, 256));
    cairo_surface_flush(impl_->surface);
    auto* data = cairo_image_surface_get_data(impl_->surface);
    const int stride = cairo_image_surface_get_stride(impl_->surface);
    const bool evenOdd = path.fillType() == Path::FillType::kEvenOdd;
    static thread_local std::vector<std::pair<int64_t, int>> crossings;
    for (int row = rowFrom; row < rowTo; ++row) {
        const int64_t yc = int64_t(row) * 256 + kRowSample;
        crossings.clear();
        for (const AliasedEdge& e : edges) {
            const int64_t middle = int64_t(row) * 256 + kRowMiddle;
            if (middle < e.y0 || middle >= e.y1) continue;
            const int64_t dy = e.y1 - e.y0;
            // The crossing in whole 256ths, rounded down as Cairo steps it, and the first
            // pixel whose middle is at or right of it.
            const int64_t x = floorDiv(e.x0 * dy + (yc - e.y0) * (e.x1 - e.x0), dy);
            crossings.push_back({floorDiv(x - 128 + 255, 256), e.winding});
        }
        std::sort(crossings.begin(), crossings.end());
        auto* out = reinterpret_cast<uint32_t*>(data + size_t(row) * size_t(stride));
        // As Cairo does, a span goes on over a gap of one pixel before the next one starts.
        int winding = 0;
        int64_t start = INT64_MIN;
        for (size_t i = 0; i < crossings.size(); ++i) {
            winding += crossings[i].second;
            const bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
            const int64_t x = crossings[i].first;
            if (inside) {
                if (start == INT64_MIN) start = x;
                continue;
            }
            if (start == INT64_MIN) continue;
            if (i + 1 < crossings.size() && crossings[i + 1].first <= x + 1) continue;
            const int64_t from = std::max<int64_t>(start, clipX0),
                          to = std::min<int64_t>(x, clipX1);
            if (from < to) std::fill(out + from, out + to, pixel);
            start = INT64_MIN;
        }
    }
    cairo_surface_mark_dirty(impl_->surface);
    impl_->dirty = true;
    return true;
}

namespace {

// Cairo's own blend of an opaque colour over a coverage below 255: two channels at a time,
// each (c * a + d * (255 - a)) / 255 rounded as its image compositor rounds it.
uint32_t mulPair(uint32_t v, uint32_t a) {
    const uint32_t t = (v & 0x00FF00FFu) * a + 0x007F007Fu;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

uint32_t addPair(uint32_t a, uint32_t b) {
    uint32_t t = a + b;
    t |= 0x01000100u - ((t >> 8) & 0x00FF00FFu);
    return t & 0x00FF00FFu;
}

uint32_t lerpPixel(uint32_t colour, uint32_t a, uint32_t under) {
    const uint32_t rest = 255 - a;
    return addPair(mulPair(colour, a), mulPair(under, rest)) |
           addPair(mulPair(colour >> 8, a), mulPair(under >> 8, rest)) << 8;
}

}  // namespace

bool Canvas::blendCoverage(const uint8_t* coverage, int width, int height, int x, int y,
                           Argb color) {
    cairo_t* cr = impl_->cr;
    if (!cr || coverage == nullptr || width <= 0 || height <= 0) return false;
    const Argb c = impl_->filtered(color);
    if (alphaOf(c) != 255) return false;
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
    const int clipX0 = std::max(0, int(std::lround(cx0 + m.x0))),
              clipY0 = std::max(0, int(std::lround(cy0 + m.y0)));
    const int clipX1 = std::min(this->width(), int(std::lround(cx1 + m.x0))),
              clipY1 = std::min(this->height(), int(std::lround(cy1 + m.y0)));
    if (x < clipX0 || y < clipY0 || int64_t(x) + width > clipX1 || int64_t(y) + height > clipY1)
        return false;
    // Working pixels hold R, G, B, A bytes: Cairo's 0xAARRGGBB word with red and blue swapped.
    const uint32_t pixel = 0xFF000000u | (blueOf(c) << 16) | (greenOf(c) << 8) | redOf(c);
    cairo_surface_flush(impl_->surface);
    auto* data = cairo_image_surface_get_data(impl_->surface);
    const int stride = cairo_image_surface_get_stride(impl_->surface);
    for (int row = 0; row < height; ++row) {
        auto* out = reinterpret_cast<uint32_t*>(data + size_t(y + row) * size_t(stride)) + x;
        const uint8_t* a = coverage + size_t(row) * size_t(width);
        for (int i = 0; i < width; ++i) {
            if (a[i] == 0) continue;
            out[i] = a[i] == 255 ? pixel : lerpPixel(pixel, a[i], out[i]);
        }
    }
    cairo_surface_mark_dirty(impl_->surface);
    impl_->dirty = true;
    return true;
}

void Canvas::drawRect(const Rect& r, const Paint& paint) {
    Path p;
    p.addRect(r);
    drawPath(p, paint);
}

void Canvas::drawRoundRect(const Rect& r, float rx, float ry, const Paint& paint) {
    Path p;
    p.addRoundRect(r, rx, ry);
    drawPath(p, paint);
}

void Canvas::drawCircle(float cx, float cy, float radius, const Paint& paint) {
    Path p;
    p.addCircle(cx, cy, radius);
    drawPath(p, paint);
}

void Canvas::drawBitmap(const Bitmap& bitmap, float x, float y, const Paint* paint) {
    drawBitmapRect(bitmap, nullptr, Rect::xywh(x, y, float(bitmap.width()), float(bitmap.height())),
                   paint);
}

void Canvas::drawBitmapMatrix(const Bitmap& bitmap, const Matrix& m, const Paint* paint) {
    if (!impl_->cr) return;
    cairo_save(impl_->cr);
    concat(m);
    drawBitmap(bitmap, 0, 0, paint);
    cairo_restore(impl_->cr);
}

void Canvas::drawBitmapRect(const Bitmap& bitmap, const Rect* srcIn, const Rect& dst,
                            const Paint* paint) {
    cairo_t* cr = impl_->cr;
    if (!cr || bitmap.empty() || dst.isEmpty() || !finite(dst)) return;
    Rect src = srcIn ? *srcIn : Rect::xywh(0, 0, float(bitmap.width()), float(bitmap.height()));
    if (src.isEmpty() || !finite(src)) return;
    SourceSurface surface(bitmap, impl_->filter);
    // A source Cairo cannot hold (too wide) would put the canvas in its sticky error state.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
    cairo_matrix_t m;  // pattern space from user space: dst -> src
    cairo_matrix_init_translate(&m, src.left, src.top);
    cairo_matrix_scale(&m, src.width() / dst.width(), src.height() / dst.height());
    cairo_matrix_translate(&m, -dst.left, -dst.top);
    cairo_pattern_set_matrix(pattern, &m);
    // Pad, so a scaled bitmap keeps its edge pixels instead of fading into transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    const bool unscaled = src.width() == dst.width() && src.height() == dst.height() &&
                          ctm.xx == 1 && ctm.yy == 1 && ctm.xy == 0 && ctm.yx == 0;
    const bool filter = (paint == nullptr || paint->filterBitmap) && !unscaled;
    cairo_pattern_set_filter(pattern, filter ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);

    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, dst.left, dst.top, dst.width(), dst.height());
    cairo_set_antialias(
        cr, (paint && paint->antiAlias) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_clip(cr);
    const double alpha = paint ? alphaOf(paint->color) / 255.0 : 1.0;
    if (bitmap.format() == PixelFormat::kA8) {
        setColor(cr, impl_->filtered(paint ? paint->color : kBlack));
        cairo_mask(cr, pattern);
    } else {
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    impl_->dirty = true;
}

void Canvas::Impl::drawGlyphs(const std::vector<cairo_glyph_t>& glyphs,
                              const std::vector<cairo_matrix_t>* placed, const Paint& paint) {
    std::shared_ptr<Typeface> face = paint.typeface;
    if (!face) face = FontRegistry::sharedInstance().defaultTypeface();
    if (!face || glyphs.empty() || !(paint.textSize > 0 && finite(paint.textSize))) return;
    if (!(paint.haloWidth >= 0 && finite(paint.haloWidth))) return;
    for (const cairo_glyph_t& g : glyphs) {
        if (!finite(g.x) || !finite(g.y)) return;
    }
    cairo_save(cr);
    cairo_set_font_face(cr, face->impl().face);
    cairo_set_font_size(cr, paint.textSize);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

    // Each glyph alone when placed along a path, all at once otherwise.
    auto forEach = [&](auto&& draw) {
        if (!placed) {
            draw(glyphs.data(), int(glyphs.size()));
            return;
        }
        for (size_t i = 0; i < glyphs.size(); ++i) {
            cairo_save(cr);
            cairo_transform(cr, &(*placed)[i]);
            draw(&glyphs[i], 1);
            cairo_restore(cr);
        }
    };
    // Halos first, all of them, so no halo covers a neighbouring glyph.
    if (paint.haloWidth > 0 && alphaOf(paint.haloColor) != 0) {
        setColor(cr, filtered(paint.haloColor));
        cairo_set_line_width(cr, paint.haloWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_dash(cr, nullptr, 0, 0);
        forEach([&](const cairo_glyph_t* g, int n) {
            cairo_new_path(cr);
            cairo_glyph_path(cr, g, n);
            cairo_stroke(cr);
        });
    }
    setColor(cr, filtered(paint.color));
    forEach([&](const cairo_glyph_t* g, int n) { cairo_show_glyphs(cr, g, n); });
    cairo_restore(cr);
    dirty = true;
}

void Canvas::drawText(std::string_view utf8, float x, float y, const Paint& paint) {
    if (!impl_->cr) return;
    std::shared_ptr<Typeface> face = paint.typeface;
    if (!face) face = FontRegistry::sharedInstance().defaultTypeface();
    if (!face) return;
    const GlyphRun run = face->layout(utf8, paint.textSize);
    std::vector<cairo_glyph_t> glyphs(run.glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = {run.glyphs[i], x + run.x[i], y};
    impl_->drawGlyphs(glyphs, nullptr, paint);
}

void Canvas::drawTextOnPathHV(std::string_view utf8, const Path& path, float h, float v,
                              const Paint& paint) {
    if (!impl_->cr) return;
    std::shared_ptr<Typeface> face = paint.typeface;
    if (!face) face = FontRegistry::sharedInstance().defaultTypeface();
    if (!face) return;
    const GlyphRun run = face->layout(utf8, paint.textSize);
    const PathMeasure measure(path);
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_matrix_t> placed;
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        const float half = run.advances[i] / 2;
        Point pos, tan;
        if (!measure.posTan(h + run.x[i] + half, &pos, &tan)) continue;
        cairo_matrix_t m;
        cairo_matrix_init(&m, tan.x, tan.y, -tan.y, tan.x, pos.x, pos.y);
        glyphs.push_back({run.glyphs[i], -half, v});
        placed.push_back(m);
    }
    impl_->drawGlyphs(glyphs, &placed, paint);
}

}  // namespace gfx
