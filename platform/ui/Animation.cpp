#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/Layer.h"

namespace ui {

namespace {

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

double bezier(double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// Layer states keep colours and rectangles; key paths name them or one of their parts.
struct PathRef {
    enum Kind { kNone, kDouble, kPoint, kRect, kTransform, kColor } kind = kNone;
    double* d = nullptr;
    Point* p = nullptr;
    Rect* r = nullptr;
    Transform3D* t = nullptr;
    Color* c = nullptr;
};

}  // namespace

double TimingFunction::operator()(double x) const {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    if (x1 == y1 && x2 == y2) return x;  // straight line
    // Solve bezier_x(t) = x by bisection (the curve's x is monotonic for x1, x2 in 0..1).
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 60; ++i) {
        t = (lo + hi) / 2;
        if (bezier(x1, x2, t) < x) {
            lo = t;
        } else {
            hi = t;
        }
    }
    return bezier(y1, y2, t);
}

double Animation::activeDuration() const {
    const double passes =
        repeatCount < 0 ? std::numeric_limits<double>::infinity() : std::max(1.0, repeatCount);
    return duration * passes * (autoreverses ? 2 : 1);
}

bool Animation::applyAt(LayerState& state, double elapsed, bool stillAttached) const {
    const double d = std::max(duration, 1e-9);
    if (elapsed < 0) {
        if (fillMode != FillMode::kBackwards && fillMode != FillMode::kBoth) return false;
        apply(state, timing(0));
        return true;
    }
    const double active = activeDuration();
    if (elapsed >= active) {
        if (!stillAttached || (fillMode != FillMode::kForwards && fillMode != FillMode::kBoth)) {
            return false;
        }
        // The end of the last pass: a fractional repeat ends part way, a reversal at the start.
        double end = 1;
        if (repeatCount > 0 && repeatCount != std::floor(repeatCount)) {
            end = repeatCount - std::floor(repeatCount);
        }
        if (autoreverses) end = 0;
        apply(state, timing(end));
        return true;
    }
    const double cycle = d * (autoreverses ? 2 : 1);
    double within = std::fmod(elapsed, cycle);
    if (autoreverses && within > d) within = cycle - within;
    apply(state, timing(std::clamp(within / d, 0.0, 1.0)));
    return true;
}

namespace {

PathRef refFor(LayerState& s, const std::string& key) {
    PathRef r;
    auto dbl = [&](double* d) { r.kind = PathRef::kDouble, r.d = d; };
    if (key == "position")
        r.kind = PathRef::kPoint, r.p = &s.position;
    else if (key == "position.x")
        dbl(&s.position.x);
    else if (key == "position.y")
        dbl(&s.position.y);
    else if (key == "bounds")
        r.kind = PathRef::kRect, r.r = &s.bounds;
    else if (key == "anchorPoint")
        r.kind = PathRef::kPoint, r.p = &s.anchorPoint;
    else if (key == "opacity")
        dbl(&s.opacity);
    else if (key == "cornerRadius")
        dbl(&s.cornerRadius);
    else if (key == "borderWidth")
        dbl(&s.borderWidth);
    else if (key == "transform")
        r.kind = PathRef::kTransform, r.t = &s.transform;
    else if (key == "backgroundColor")
        r.kind = PathRef::kColor, r.c = &s.backgroundColor;
    else if (key == "borderColor")
        r.kind = PathRef::kColor, r.c = &s.borderColor;
    return r;
}

bool isTransformPart(const std::string& key) {
    return key.rfind("transform.", 0) == 0;
}

// A part of the transform as a value: scales, rotations and translations applied on top of
// the model transform, the way the platform reads "transform.scale" and its siblings.
Transform3D partTransform(const std::string& key, double v) {
    if (key == "transform.scale") return Transform3D::scale(v, v, v);
    if (key == "transform.scale.x") return Transform3D::scale(v, 1, 1);
    if (key == "transform.scale.y") return Transform3D::scale(1, v, 1);
    if (key == "transform.rotation" || key == "transform.rotation.z") {
        return Transform3D::rotation(v, 0, 0, 1);
    }
    if (key == "transform.rotation.x") return Transform3D::rotation(v, 1, 0, 0);
    if (key == "transform.rotation.y") return Transform3D::rotation(v, 0, 1, 0);
    if (key == "transform.translation.x") return Transform3D::translation(v, 0);
    if (key == "transform.translation.y") return Transform3D::translation(0, v);
    return {};
}

}  // namespace

std::optional<AnimValue> valueForKeyPath(const LayerState& state, const std::string& key) {
    LayerState& s = const_cast<LayerState&>(state);
    if (isTransformPart(key)) return AnimValue(key.find("scale") != std::string::npos ? 1.0 : 0.0);
    if (key == "bounds.size") return AnimValue(state.bounds.size());
    if (key == "bounds.origin") return AnimValue(state.bounds.origin());
    PathRef r = refFor(s, key);
    switch (r.kind) {
        case PathRef::kDouble:
            return AnimValue(*r.d);
        case PathRef::kPoint:
            return AnimValue(*r.p);
        case PathRef::kRect:
            return AnimValue(*r.r);
        case PathRef::kTransform:
            return AnimValue(*r.t);
        case PathRef::kColor:
            return AnimValue(*r.c);
        default:
            return std::nullopt;
    }
}

bool setValueForKeyPath(LayerState& s, const std::string& key, const AnimValue& v) {
    if (isTransformPart(key)) {
        const double* d = std::get_if<double>(&v);
        if (!d) return false;
        s.transform = partTransform(key, *d).concat(s.transform);
        return true;
    }
    if (key == "bounds.size") {
        if (auto* z = std::get_if<Size>(&v))
            return s.bounds.width = z->width, s.bounds.height = z->height, true;
        return false;
    }
    if (key == "bounds.origin") {
        if (auto* p = std::get_if<Point>(&v)) return s.bounds.x = p->x, s.bounds.y = p->y, true;
        return false;
    }
    PathRef r = refFor(s, key);
    switch (r.kind) {
        case PathRef::kDouble:
            if (auto* d = std::get_if<double>(&v)) return *r.d = *d, true;
            return false;
        case PathRef::kPoint:
            if (auto* p = std::get_if<Point>(&v)) return *r.p = *p, true;
            return false;
        case PathRef::kRect:
            if (auto* q = std::get_if<Rect>(&v)) return *r.r = *q, true;
            return false;
        case PathRef::kTransform:
            if (auto* t = std::get_if<Transform3D>(&v)) return *r.t = *t, true;
            return false;
        case PathRef::kColor:
            if (auto* c = std::get_if<Color>(&v)) return *r.c = *c, true;
            return false;
        default:
            return false;
    }
}

AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t) {
    if (from.index() != to.index()) return to;
    return std::visit(
        [&](const auto& a) -> AnimValue {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(to);
            if constexpr (std::is_same_v<T, double>) {
                return lerp(a, b, t);
            } else if constexpr (std::is_same_v<T, Point>) {
                return Point{lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
            } else if constexpr (std::is_same_v<T, Size>) {
                return Size{lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
            } else if constexpr (std::is_same_v<T, Rect>) {
                return Rect{lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.width, b.width, t),
                            lerp(a.height, b.height, t)};
            } else if constexpr (std::is_same_v<T, Color>) {
                return Color{lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t),
                             lerp(a.a, b.a, t)};
            } else {
                Transform3D m;
                for (int i = 0; i < 4; ++i) {
                    for (int j = 0; j < 4; ++j) m.m[i][j] = lerp(a.m[i][j], b.m[i][j], t);
                }
                return m;
            }
        },
        from);
}

namespace {

void addTo(double& s, const double& b) {
    s += b;
}
void addTo(Point& s, const Point& b) {
    s.x += b.x, s.y += b.y;
}
void addTo(Size& s, const Size& b) {
    s.width += b.width, s.height += b.height;
}
void addTo(Rect& s, const Rect& b) {
    s.x += b.x, s.y += b.y, s.width += b.width, s.height += b.height;
}
void addTo(Color& s, const Color& b) {
    s.r += b.r, s.g += b.g, s.b += b.b, s.a += b.a;
}
void addTo(Transform3D& s, const Transform3D& b) {
    s = s.concat(b);
}

// Sets the value, on top of the model value for additive animations.
void put(LayerState& state, const PropertyAnimation& a, AnimValue v) {
    if (a.additive && !isTransformPart(a.keyPath)) {
        const auto base = valueForKeyPath(state, a.keyPath);
        if (base && base->index() == v.index()) {
            std::visit([&](auto& x) { addTo(x, std::get<std::decay_t<decltype(x)>>(*base)); }, v);
        }
    }
    setValueForKeyPath(state, a.keyPath, v);
}

}  // namespace

void BasicAnimation::apply(LayerState& state, double progress) const {
    const auto model = valueForKeyPath(state, keyPath);
    if (!model) return;
    const AnimValue a = from.value_or(*model);
    const AnimValue b = to.value_or(*model);
    put(state, *this, interpolate(a, b, progress));
}

void KeyframeAnimation::apply(LayerState& state, double progress) const {
    if (path.size() >= 2) {
        // Constant speed along the polyline.
        double total = 0;
        for (size_t i = 1; i < path.size(); ++i)
            total += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
        double want = total * progress;
        for (size_t i = 1; i < path.size(); ++i) {
            const double len = std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
            if (want <= len || i + 1 == path.size()) {
                const double t = len > 0 ? std::min(1.0, want / len) : 1;
                put(state, *this, interpolate(path[i - 1], path[i], t));
                return;
            }
            want -= len;
        }
        return;
    }
    if (keyValues.empty()) return;
    if (keyValues.size() == 1) return put(state, *this, keyValues[0]);
    const size_t n = keyValues.size();
    std::vector<double> times = keyTimes;
    if (times.size() != n) {
        times.resize(n);
        for (size_t i = 0; i < n; ++i) times[i] = double(i) / double(n - 1);
    }
    if (progress <= times.front()) return put(state, *this, keyValues.front());
    if (progress >= times.back()) return put(state, *this, keyValues.back());
    size_t i = 0;
    while (i + 2 < n && progress >= times[i + 1]) ++i;
    const double span = times[i + 1] - times[i];
    double local = span > 0 ? (progress - times[i]) / span : 1;
    if (i < timingFunctions.size()) local = timingFunctions[i](local);
    put(state, *this, interpolate(keyValues[i], keyValues[i + 1], local));
}

void AnimationGroup::apply(LayerState& state, double progress) const {
    const double t = progress * duration;
    for (const auto& child : animations) {
        if (!child) continue;
        const double local = t - child->delay;
        // A child that ends together with its group shows its last frame for as long as the
        // group holds its own, whatever the child's fill mode.
        if (progress >= 1 && std::fabs(local - child->activeDuration()) < 1e-9) {
            child->apply(state, child->timing(child->autoreverses ? 0 : 1));
            continue;
        }
        child->applyAt(state, local, true);
    }
}

void Transition::apply(LayerState& state, double progress) const {
    state.transition = type;
    state.transitionProgress = progress;
}

}  // namespace ui
