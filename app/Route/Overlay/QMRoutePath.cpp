#include "app/Route/Overlay/QMRoutePath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/Context.h"

void QMRoutePath::moveTo(ui::Point p) {
    elements_.push_back({Op::kMove, p, {}});
}

void QMRoutePath::lineTo(ui::Point p) {
    elements_.push_back({Op::kLine, p, {}});
}

void QMRoutePath::quadTo(ui::Point control, ui::Point end) {
    elements_.push_back({Op::kQuad, control, end});
}

void QMRoutePath::closePath() {
    elements_.push_back({Op::kClose, {}, {}});
}

void QMRoutePath::addTo(gfx::Context& context) const {
    context.beginPath();
    for (const Element& e : elements_) {
        switch (e.op) {
            case Op::kMove:
                context.moveTo(e.a.x, e.a.y);
                break;
            case Op::kLine:
                context.lineTo(e.a.x, e.a.y);
                break;
            case Op::kQuad:
                context.quadTo(e.a.x, e.a.y, e.b.x, e.b.y);
                break;
            case Op::kClose:
                context.closePath();
                break;
        }
    }
}

ui::Rect QMRoutePath::bounds(double margin) const {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    auto add = [&](ui::Point p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    };
    for (const Element& e : elements_) {
        if (e.op == Op::kClose) continue;
        add(e.a);
        if (e.op == Op::kQuad) add(e.b);
    }
    if (minX > maxX) return {};
    return {minX - margin, minY - margin, maxX - minX + 2 * margin, maxY - minY + 2 * margin};
}

ui::Point _pointForPointsWithLength(ui::Point first, ui::Point second, double length) {
    const double a = std::atan2(second.y - first.y, second.x - first.x);
    return {first.x + length * std::cos(a), first.y + length * std::sin(a)};
}

double QMDistanceToStretch(ui::Point p, ui::Point a, ui::Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

void CGPathAppendWithPoints(QMRoutePath& path, ui::Point a, ui::Point b, ui::Point c,
                            double width) {
    const double h = width / 2;
    const double phi1 = std::atan2(b.y - a.y, b.x - a.x);
    const double phi2 = std::atan2(c.y - b.y, c.x - b.x);
    const double delta = (phi1 - M_PI - phi2) / 2;
    const double s = std::sin(delta);
    const double k = std::fabs(s) <= 0.01 ? h : h / s;
    const ui::Point m{b.x + k * std::cos(phi2 + delta), b.y + k * std::sin(phi2 + delta)};
    const ui::Point f{b.x + h * std::cos(phi1 + M_PI / 2), b.y + h * std::sin(phi1 + M_PI / 2)};
    const ui::Point i{b.x + h * std::cos(phi2 + M_PI / 2), b.y + h * std::sin(phi2 + M_PI / 2)};
    constexpr double kSlack = 0.01;
    auto within = [](double v, double e1, double e2) {
        return v >= std::min(e1, e2) - kSlack && v <= std::max(e1, e2) + kSlack;
    };
    const bool inner = within(m.x, a.x, f.x) && within(m.y, a.y, f.y) && within(m.x, c.x, i.x) &&
                       within(m.y, c.y, i.y);
    if (inner) {
        path.lineTo(m);
        return;
    }
    path.lineTo(f);
    path.quadTo(m, i);
}
