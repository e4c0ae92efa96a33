#include "platform/gfx/Context.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TypefaceImpl.h"

namespace gfx {

namespace {

// Far outside any surface, yet inside the range of Cairo's fixed-point coordinates.
constexpr double kHuge = 1e5;

struct Shadow {
    ns::Size offset;
    double blur = 0;
    Color color;
    bool on = false;
};

struct State {
    Color fill{0, 0, 0, 1};
    Color stroke{0, 0, 0, 1};
    std::shared_ptr<Image> pattern;
    double alpha = 1;
    Shadow shadow;
};

cairo_surface_t* surfaceOf(const Image& image) {
    return cairo_image_surface_create_for_data(const_cast<uint8_t*>(image.data()),
                                               CAIRO_FORMAT_ARGB32, image.pixelWidth(),
                                               image.pixelHeight(), image.stride());
}

// Three passes of a box blur approximate a Gaussian; each pass runs along rows, then columns.
void boxBlurA8(uint8_t* data, int w, int h, int stride, int radius) {
    if (radius <= 0) return;
    std::vector<uint8_t> line(size_t(std::max(w, h)));
    const int span = 2 * radius + 1;
    auto pass = [&](uint8_t* base, int n, int step) {
        for (int i = 0; i < n; ++i) line[i] = base[size_t(i) * step];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? line[i] : 0;
        for (int i = 0; i < n; ++i) {
            base[size_t(i) * step] = uint8_t(sum / span);
            const int out = i - radius, in = i + radius + 1;
            if (out >= 0) sum -= line[out];
            if (in < n) sum += line[in];
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y) pass(data + size_t(y) * stride, w, 1);
        for (int x = 0; x < w; ++x) pass(data + x, h, stride);
    }
}

}  // namespace

struct Context::Impl {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // Pixels of a bitmap context: calloc'd, so untouched pages cost nothing, and handed to
    // images by finish() without a copy.
    std::shared_ptr<uint8_t> owned;
    std::vector<State> states{State{}};
    State& state() { return states.back(); }

    ~Impl() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
    void setSource(Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * state().alpha); }
    void setFillSource(cairo_t* target) {
        const State& s = state();
        if (s.pattern) {
            cairo_surface_t* surface = surfaceOf(*s.pattern);
            cairo_pattern_t* p = cairo_pattern_create_for_surface(surface);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_matrix_t m;
            cairo_matrix_init_scale(&m, s.pattern->scale(), s.pattern->scale());
            cairo_pattern_set_matrix(p, &m);
            cairo_set_source(target, p);
            cairo_pattern_destroy(p);
            cairo_surface_destroy(surface);
        } else {
            cairo_set_source_rgba(target, s.fill.r, s.fill.g, s.fill.b, s.fill.a * s.alpha);
        }
    }
};

Context::Context(std::unique_ptr<Impl> impl, double scale) : impl_(std::move(impl)), scale_(scale) {
    attach();
}

void Context::attach() {
    cairo_surface_set_device_scale(impl_->surface, scale_, scale_);
    impl_->cr = cairo_create(impl_->surface);
    impl_->states.assign(1, State{});
}

namespace {
std::shared_ptr<uint8_t> zeroedPixels(int w, int h) {
    auto* p = static_cast<uint8_t*>(std::calloc(size_t(w) * size_t(h), 4));
    return p ? std::shared_ptr<uint8_t>(p, [](uint8_t* q) { std::free(q); }) : nullptr;
}
}  // namespace

Context::~Context() = default;

std::unique_ptr<Context> Context::bitmap(int width, int height, double scale) {
    if (width <= 0 || height <= 0 || !(scale > 0)) return nullptr;
    const double px = std::ceil(width * scale) * std::ceil(height * scale);
    if (px > double(int64_t(1) << 26)) return nullptr;
    auto impl = std::make_unique<Impl>();
    const int w = int(std::ceil(width * scale)), h = int(std::ceil(height * scale));
    impl->owned = zeroedPixels(w, h);
    if (!impl->owned) return nullptr;
    impl->surface =
        cairo_image_surface_create_for_data(impl->owned.get(), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    return std::unique_ptr<Context>(new Context(std::move(impl), scale));
}

std::unique_ptr<Context> Context::imageContext(ns::Size size, bool opaque, double scale) {
    auto ctx = bitmap(int(std::ceil(size.width)), int(std::ceil(size.height)), scale);
    if (ctx && opaque) {
        cairo_set_source_rgb(ctx->impl_->cr, 0, 0, 0);
        cairo_paint(ctx->impl_->cr);
    }
    return ctx;
}

std::unique_ptr<Context> Context::wrap(void* pixels, int widthPx, int heightPx, int stride,
                                       double scale) {
    if (!pixels || widthPx <= 0 || heightPx <= 0 || stride < widthPx * 4 || !(scale > 0)) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, widthPx, heightPx, stride);
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    return std::unique_ptr<Context>(new Context(std::move(impl), scale));
}

int Context::pixelWidth() const {
    return cairo_image_surface_get_width(impl_->surface);
}
int Context::pixelHeight() const {
    return cairo_image_surface_get_height(impl_->surface);
}

void Context::save() {
    cairo_save(impl_->cr);
    impl_->states.push_back(impl_->state());
}

void Context::restore() {
    if (impl_->states.size() <= 1) return;  // an unbalanced restore is ignored, not fatal
    cairo_restore(impl_->cr);
    impl_->states.pop_back();
}

void Context::translate(double dx, double dy) {
    cairo_translate(impl_->cr, dx, dy);
}
void Context::scaleBy(double sx, double sy) {
    cairo_scale(impl_->cr, sx, sy);
}
void Context::rotate(double radians) {
    cairo_rotate(impl_->cr, radians);
}

void Context::concat(const Matrix& m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.sx, m.ky, m.kx, m.sy, m.tx, m.ty);
    cairo_transform(impl_->cr, &c);
}

Matrix Context::ctm() const {
    cairo_matrix_t c;
    cairo_get_matrix(impl_->cr, &c);
    return {c.xx, c.xy, c.x0, c.yx, c.yy, c.y0};
}

void Context::flip(double height) {
    cairo_translate(impl_->cr, 0, height);
    cairo_scale(impl_->cr, 1, -1);
}

void Context::setFillColor(Color c) {
    impl_->state().fill = c;
    impl_->state().pattern.reset();
}
void Context::setStrokeColor(Color c) {
    impl_->state().stroke = c;
}
void Context::setFillPattern(std::shared_ptr<Image> tile) {
    impl_->state().pattern = std::move(tile);
}
void Context::setLineWidth(double w) {
    cairo_set_line_width(impl_->cr, w);
}

void Context::setLineJoin(LineJoin j) {
    static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                                   CAIRO_LINE_JOIN_BEVEL};
    cairo_set_line_join(impl_->cr, kJoins[int(j)]);
}

void Context::setLineCap(LineCap c) {
    static constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                                 CAIRO_LINE_CAP_SQUARE};
    cairo_set_line_cap(impl_->cr, kCaps[int(c)]);
}

void Context::setMiterLimit(double limit) {
    cairo_set_miter_limit(impl_->cr, limit);
}

void Context::setDash(std::vector<double> lengths, double phase) {
    // Cairo refuses dashes that are all zero or negative; treat them as a solid line.
    const bool usable =
        std::any_of(lengths.begin(), lengths.end(), [](double v) { return v > 0; }) &&
        std::none_of(lengths.begin(), lengths.end(), [](double v) { return v < 0; });
    if (!usable) lengths.clear();
    cairo_set_dash(impl_->cr, lengths.data(), int(lengths.size()), phase);
}

void Context::setAntialias(bool on) {
    cairo_set_antialias(impl_->cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Context::setAlpha(double alpha) {
    impl_->state().alpha = std::clamp(alpha, 0.0, 1.0);
}
double Context::alpha() const {
    return impl_->states.back().alpha;
}

void Context::setShadow(ns::Size offset, double blur, Color color) {
    impl_->state().shadow = {offset, std::max(0.0, blur), color, color.a > 0};
}
void Context::clearShadow() {
    impl_->state().shadow.on = false;
}

void Context::beginPath() {
    cairo_new_path(impl_->cr);
}
void Context::moveTo(double x, double y) {
    cairo_move_to(impl_->cr, x, y);
}

void Context::lineTo(double x, double y) {
    if (!cairo_has_current_point(impl_->cr)) {
        cairo_move_to(impl_->cr, x, y);
    } else {
        cairo_line_to(impl_->cr, x, y);
    }
}

void Context::quadTo(double cx, double cy, double x, double y) {
    double x0 = cx, y0 = cy;
    if (cairo_has_current_point(impl_->cr)) cairo_get_current_point(impl_->cr, &x0, &y0);
    cairo_curve_to(impl_->cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0),
                   x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), x, y);
}

void Context::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    if (!cairo_has_current_point(impl_->cr)) cairo_move_to(impl_->cr, c1x, c1y);
    cairo_curve_to(impl_->cr, c1x, c1y, c2x, c2y, x, y);
}

void Context::arc(double cx, double cy, double radius, double start, double end,
                  bool anticlockwise) {
    if (anticlockwise) {
        cairo_arc_negative(impl_->cr, cx, cy, radius, start, end);
    } else {
        cairo_arc(impl_->cr, cx, cy, radius, start, end);
    }
}

void Context::addRect(const ns::Rect& r) {
    cairo_rectangle(impl_->cr, r.x, r.y, r.width, r.height);
}

void Context::addRoundedRect(const ns::Rect& r, double radius) {
    radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    if (radius <= 0) return addRect(r);
    cairo_t* cr = impl_->cr;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.x + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Context::addEllipse(const ns::Rect& r) {
    if (r.width <= 0 || r.height <= 0) return;
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_translate(cr, r.midX(), r.midY());
    cairo_scale(cr, r.width / 2, r.height / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void Context::closePath() {
    cairo_close_path(impl_->cr);
}

void Context::paint(const std::function<void(void*)>& draw, const ns::Rect& box) {
    cairo_t* cr = impl_->cr;
    const Shadow& shadow = impl_->state().shadow;
    if (shadow.on && !box.isEmpty()) {
        // The same drawing into an alpha mask around what it covers, blurred, then painted
        // offset in the shadow colour. The mask spans the box in pixels, plus the blur.
        const int radius = int(std::lround(shadow.blur * scale_ / 2));
        double xs[4] = {box.x, box.maxX(), box.x, box.maxX()};
        double ys[4] = {box.y, box.y, box.maxY(), box.maxY()};
        double l = kHuge, t = kHuge, r = -kHuge, b = -kHuge;
        for (int i = 0; i < 4; ++i) {
            cairo_user_to_device(cr, &xs[i], &ys[i]);  // points: the CTM has no device scale
            xs[i] *= scale_, ys[i] *= scale_;
            l = std::min(l, xs[i]), t = std::min(t, ys[i]), r = std::max(r, xs[i]),
            b = std::max(b, ys[i]);
        }
        const double pad = 3 * radius + 2;
        const double dx = shadow.offset.width * scale_, dy = shadow.offset.height * scale_;
        // Only what can land on the surface once offset is worth drawing.
        l = std::max(std::floor(l - pad), -dx - pad), t = std::max(std::floor(t - pad), -dy - pad);
        r = std::min(std::ceil(r + pad), pixelWidth() - dx + pad);
        b = std::min(std::ceil(b + pad), pixelHeight() - dy + pad);
        if (r > l && b > t) {
            const int w = int(r - l), h = int(b - t);
            cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
            cairo_surface_set_device_scale(mask, scale_, scale_);
            cairo_t* m = cairo_create(mask);
            // The mask's origin sits at pixel (l, t) of the surface.
            cairo_matrix_t ctm;
            cairo_get_matrix(cr, &ctm);
            ctm.x0 -= l / scale_;
            ctm.y0 -= t / scale_;
            cairo_set_matrix(m, &ctm);
            cairo_path_t* path = cairo_copy_path(cr);
            cairo_append_path(m, path);
            cairo_path_destroy(path);
            cairo_set_line_width(m, cairo_get_line_width(cr));
            cairo_set_line_join(m, cairo_get_line_join(cr));
            cairo_set_line_cap(m, cairo_get_line_cap(cr));
            cairo_set_fill_rule(m, cairo_get_fill_rule(cr));
            draw(m);
            cairo_destroy(m);
            cairo_surface_flush(mask);
            boxBlurA8(cairo_image_surface_get_data(mask), w, h,
                      cairo_image_surface_get_stride(mask), radius);
            cairo_surface_mark_dirty(mask);
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_set_source_rgba(cr, shadow.color.r, shadow.color.g, shadow.color.b,
                                  shadow.color.a * impl_->state().alpha);
            cairo_mask_surface(cr, mask, shadow.offset.width + l / scale_,
                               shadow.offset.height + t / scale_);
            cairo_restore(cr);
            cairo_surface_destroy(mask);
        }
    }
    draw(cr);
}

namespace {
ns::Rect extentsOf(cairo_t* cr, bool fill, bool stroke) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    if (fill) cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    if (stroke) {
        cairo_stroke_extents(cr, &a1, &b1, &a2, &b2);
        if (!fill) x1 = a1, y1 = b1, x2 = a2, y2 = b2;
        x1 = std::min(x1, a1), y1 = std::min(y1, b1), x2 = std::max(x2, a2), y2 = std::max(y2, b2);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}
}  // namespace

void Context::fill(FillRule rule) {
    cairo_set_fill_rule(
        impl_->cr, rule == FillRule::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    paint(
        [this](void* p) {
            auto* cr = static_cast<cairo_t*>(p);
            impl_->setFillSource(cr);
            cairo_fill_preserve(cr);
        },
        extentsOf(impl_->cr, true, false));
    cairo_new_path(impl_->cr);
}

void Context::stroke() {
    paint(
        [this](void* p) {
            auto* cr = static_cast<cairo_t*>(p);
            const State& s = impl_->state();
            cairo_set_source_rgba(cr, s.stroke.r, s.stroke.g, s.stroke.b, s.stroke.a * s.alpha);
            cairo_stroke_preserve(cr);
        },
        extentsOf(impl_->cr, false, true));
    cairo_new_path(impl_->cr);
}

void Context::fillAndStroke(FillRule rule) {
    cairo_set_fill_rule(
        impl_->cr, rule == FillRule::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    paint(
        [this](void* p) {
            auto* cr = static_cast<cairo_t*>(p);
            const State& s = impl_->state();
            impl_->setFillSource(cr);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, s.stroke.r, s.stroke.g, s.stroke.b, s.stroke.a * s.alpha);
            cairo_stroke_preserve(cr);
        },
        extentsOf(impl_->cr, true, true));
    cairo_new_path(impl_->cr);
}

void Context::fillRect(const ns::Rect& r) {
    beginPath();
    addRect(r);
    fill();
}

void Context::strokeRect(const ns::Rect& r) {
    beginPath();
    addRect(r);
    stroke();
}

void Context::clearRect(const ns::Rect& r) {
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

bool Context::pathContains(ns::Point p, FillRule rule) const {
    cairo_t* cr = impl_->cr;
    const cairo_fill_rule_t old = cairo_get_fill_rule(cr);
    cairo_set_fill_rule(
        cr, rule == FillRule::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    const bool in = cairo_in_fill(cr, p.x, p.y);
    cairo_set_fill_rule(cr, old);
    return in;
}

bool Context::strokeContains(ns::Point p) const {
    return cairo_in_stroke(impl_->cr, p.x, p.y);
}

void Context::clip(FillRule rule) {
    cairo_set_fill_rule(
        impl_->cr, rule == FillRule::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(impl_->cr);
}

void Context::clipToRect(const ns::Rect& r) {
    cairo_new_path(impl_->cr);
    cairo_rectangle(impl_->cr, r.x, r.y, r.width, r.height);
    cairo_clip(impl_->cr);
}

ns::Rect Context::clipBounds() const {
    double x1, y1, x2, y2;
    cairo_clip_extents(impl_->cr, &x1, &y1, &x2, &y2);
    return {x1, y1, x2 - x1, y2 - y1};
}

void Context::drawLinearGradient(const std::vector<Color>& colors,
                                 const std::vector<double>& locations, ns::Point start,
                                 ns::Point end, bool extendBefore, bool extendAfter) {
    if (colors.empty()) return;
    cairo_t* cr = impl_->cr;
    cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    const double a = impl_->state().alpha;
    for (size_t i = 0; i < colors.size(); ++i) {
        const double at = i < locations.size() ? locations[i]
                          : colors.size() == 1 ? 0
                                               : double(i) / double(colors.size() - 1);
        cairo_pattern_add_color_stop_rgba(p, at, colors[i].r, colors[i].g, colors[i].b,
                                          colors[i].a * a);
    }
    cairo_pattern_set_extend(p, extendBefore || extendAfter ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_save(cr);
    if (extendBefore != extendAfter) {
        // Cairo extends both ends or neither: clip away the end that must stay unpainted.
        const double dx = end.x - start.x, dy = end.y - start.y, len = std::hypot(dx, dy);
        cairo_translate(cr, start.x, start.y);
        cairo_rotate(cr, std::atan2(dy, dx));
        cairo_rectangle(cr, extendBefore ? -kHuge : 0, -kHuge,
                        (extendBefore ? kHuge : 0) + (extendAfter ? kHuge : len), 2 * kHuge);
        cairo_clip(cr);
        cairo_rotate(cr, -std::atan2(dy, dx));
        cairo_translate(cr, -start.x, -start.y);
    }
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(p);
}

namespace {

// One piece of an image (pixels) into a rectangle (points), with no bleeding from its
// neighbours when it is stretched.
void drawSlice(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh,
               const ns::Rect& dst, double alpha) {
    if (sw <= 0 || sh <= 0 || dst.width <= 0 || dst.height <= 0) return;
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(sub);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, sw / dst.width, sh / dst.height);
    cairo_matrix_translate(&m, -dst.x, -dst.y);
    cairo_pattern_set_matrix(p, &m);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, dst.x, dst.y, dst.width, dst.height);
    cairo_clip(cr);
    cairo_set_source(cr, p);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(p);
    cairo_surface_destroy(sub);
}

}  // namespace

void Context::drawImage(const Image* image, const ns::Rect& r, double alpha) {
    if (!image || r.width <= 0 || r.height <= 0) return;
    const double a = alpha * impl_->state().alpha;
    cairo_surface_t* surface = surfaceOf(*image);
    const ns::EdgeInsets in = image->capInsets();
    paint(
        [&](void* p) {
            auto* cr = static_cast<cairo_t*>(p);
            if (in.isZero()) {
                drawSlice(cr, surface, 0, 0, image->pixelWidth(), image->pixelHeight(), r, a);
                return;
            }
            const double s = image->scale();
            const double W = image->pixelWidth(), H = image->pixelHeight();
            // Fixed edges shrink together when the rectangle is smaller than they are.
            const double kx = std::min(1.0, r.width / std::max(1e-9, in.left + in.right));
            const double ky = std::min(1.0, r.height / std::max(1e-9, in.top + in.bottom));
            const double srcX[4] = {0, in.left * s, W - in.right * s, W};
            const double srcY[4] = {0, in.top * s, H - in.bottom * s, H};
            const double dstX[4] = {r.x, r.x + in.left * kx, r.maxX() - in.right * kx, r.maxX()};
            const double dstY[4] = {r.y, r.y + in.top * ky, r.maxY() - in.bottom * ky, r.maxY()};
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 3; ++col) {
                    drawSlice(cr, surface, srcX[col], srcY[row], srcX[col + 1] - srcX[col],
                              srcY[row + 1] - srcY[row],
                              {dstX[col], dstY[row], dstX[col + 1] - dstX[col],
                               dstY[row + 1] - dstY[row]},
                              a);
                }
            }
        },
        r);
    cairo_surface_destroy(surface);
}

void Context::drawPixels(const void* bgra, int widthPx, int heightPx, int stride, const ns::Rect& r,
                         double alpha) {
    if (!bgra || widthPx <= 0 || heightPx <= 0) return;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(const_cast<void*>(bgra)),
                                            CAIRO_FORMAT_ARGB32, widthPx, heightPx, stride);
    paint(
        [&](void* p) {
            drawSlice(static_cast<cairo_t*>(p), surface, 0, 0, widthPx, heightPx, r,
                      alpha * impl_->state().alpha);
        },
        r);
    cairo_surface_destroy(surface);
}

void Context::beginGroup() {
    cairo_push_group(impl_->cr);
}

void Context::endGroup(double alpha) {
    cairo_pop_group_to_source(impl_->cr);
    cairo_paint_with_alpha(impl_->cr, std::clamp(alpha, 0.0, 1.0));
}

void Context::endGroupMasked(const std::function<void()>& drawMask) {
    cairo_t* cr = impl_->cr;
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_push_group(cr);
    drawMask();
    cairo_pattern_t* mask = cairo_pop_group(cr);
    cairo_set_source(cr, content);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_pattern_destroy(content);
}

namespace {

// Glyphs of one line, in runs of one face, size and colour.
void showLine(cairo_t* cr, const Font::Line& line, double x, double baseline,
              const std::vector<TextRun>& runs, const std::function<void(cairo_t*)>& fill,
              double alpha, bool underlineAll) {
    std::vector<cairo_glyph_t> glyphs;
    size_t i = 0;
    while (i < line.glyphs.size()) {
        const Typeface* face = line.glyphs[i].face;
        const uint32_t run = line.glyphs[i].run;
        const double start = line.glyphs[i].x;
        glyphs.clear();
        for (; i < line.glyphs.size() && line.glyphs[i].face == face && line.glyphs[i].run == run;
             ++i) {
            glyphs.push_back({line.glyphs[i].index, x + line.glyphs[i].x, baseline});
        }
        const TextRun& r = runs[run];
        if (r.color) {
            cairo_set_source_rgba(cr, r.color->r, r.color->g, r.color->b, r.color->a * alpha);
        } else {
            fill(cr);
        }
        cairo_set_font_face(cr, face->impl().face);
        cairo_set_font_size(cr, r.font.pointSize());
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
        if (r.underline || underlineAll) {
            const double end = i < line.glyphs.size() ? line.glyphs[i].x : line.width;
            cairo_rectangle(cr, x + start, baseline + r.font.descender() / 2, end - start,
                            std::max(0.5, r.font.pointSize() / 15));
            cairo_fill(cr);
        }
    }
}

void setTextOptions(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

}  // namespace

ns::Size Context::drawText(std::string_view utf8, ns::Point at, const Font& font) {
    return drawRuns({TextRun{std::string(utf8), font, std::nullopt}}, {at.x, at.y, 0, 0},
                    LineBreak::kClip, TextAlign::kLeft, 1);
}

ns::Size Context::drawText(std::string_view utf8, const ns::Rect& r, const Font& font,
                           LineBreak mode, TextAlign align, int maxLines) {
    return drawRuns({TextRun{std::string(utf8), font, std::nullopt}}, r, mode, align, maxLines);
}

ns::Size Context::drawRuns(const std::vector<TextRun>& runs, const ns::Rect& r, LineBreak mode,
                           TextAlign align, int maxLines) {
    if (runs.empty()) return {};
    const double lh = runs.front().font.lineHeight();
    if (r.height > 0 && lh > 0) {
        const int fit = std::max(1, int(r.height / lh + 1e-9));
        maxLines = maxLines > 0 ? std::min(maxLines, fit) : fit;
    }
    const auto lines = layoutRuns(runs, r.width, mode, maxLines);
    if (lines.empty()) return {};
    double widest = 0, tall = 0;
    for (const auto& l : lines) widest = std::max(widest, l.width), tall += l.height;
    paint(
        [&](void* p) {
            auto* cr = static_cast<cairo_t*>(p);
            cairo_save(cr);
            if (r.height > 0 && r.width > 0) {
                cairo_new_path(cr);
                cairo_rectangle(cr, r.x, r.y, r.width, r.height);
                cairo_clip(cr);
            }
            setTextOptions(cr);
            auto fill = [this](cairo_t* c) { impl_->setFillSource(c); };
            double y = r.y;
            for (const auto& line : lines) {
                double x = r.x;
                if (align == TextAlign::kCenter) x += (r.width - line.width) / 2;
                if (align == TextAlign::kRight) x += r.width - line.width;
                showLine(cr, line, x, y + line.ascent, runs, fill, impl_->state().alpha,
                         underline_);
                y += line.height;
            }
            cairo_restore(cr);
        },
        [&] {
            // Where the lines can go, with room for glyphs that overhang their advances.
            const double m = runs.front().font.pointSize();
            const double left = std::min(r.x, r.x + r.width - widest);
            return ns::Rect{left - m, r.y - m / 2, std::max(widest, r.width) + 2 * m, tall + m};
        }());
    return {widest, tall};
}

void Context::flush() {
    cairo_surface_flush(impl_->surface);
}

const uint8_t* Context::data() const {
    cairo_surface_flush(impl_->surface);
    return cairo_image_surface_get_data(impl_->surface);
}

int Context::stride() const {
    return cairo_image_surface_get_stride(impl_->surface);
}

std::shared_ptr<Image> Context::image() const {
    const int w = pixelWidth(), h = pixelHeight();
    std::vector<uint8_t> px(size_t(w) * h * 4);
    const uint8_t* src = data();
    for (int y = 0; y < h; ++y)
        std::memcpy(px.data() + size_t(y) * w * 4, src + size_t(y) * stride(), size_t(w) * 4);
    return Image::fromPixels(std::move(px), w, h, scale_);
}

std::shared_ptr<Image> Context::finish() {
    if (!impl_->owned) return image();
    const int w = pixelWidth(), h = pixelHeight();
    auto fresh = zeroedPixels(w, h);
    if (!fresh) return image();
    cairo_surface_flush(impl_->surface);
    cairo_destroy(impl_->cr);
    cairo_surface_destroy(impl_->surface);
    auto done = std::make_shared<Image>(std::shared_ptr<const uint8_t>(std::move(impl_->owned)), w,
                                        h, scale_);
    impl_->owned = std::move(fresh);
    impl_->surface =
        cairo_image_surface_create_for_data(impl_->owned.get(), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    attach();
    return done;
}

Argb Context::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return kTransparent;
    const uint8_t* p = data() + size_t(y) * stride() + size_t(x) * 4;
    const unsigned a = p[3];
    if (a == 0) return kTransparent;
    auto un = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
    return argb(a, un(p[2]), un(p[1]), un(p[0]));
}

bool Context::writePng(const std::string& path) const {
    auto img = image();
    return img && img->writePng(path);
}

}  // namespace gfx
