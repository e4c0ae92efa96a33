#pragma once

namespace ns {

// Screen geometry in points, y downwards, as the application's layouts count it.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;

    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return !(width > 0 && height > 0); }
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < maxX() && p.y < maxY(); }
    Rect inset(double dx, double dy) const {
        return {x + dx, y + dy, width - 2 * dx, height - 2 * dy};
    }
    Rect offset(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    // The overlap; an empty rectangle at the origin when there is none.
    Rect intersection(const Rect& o) const {
        const double l = x > o.x ? x : o.x, t = y > o.y ? y : o.y;
        const double r = maxX() < o.maxX() ? maxX() : o.maxX();
        const double b = maxY() < o.maxY() ? maxY() : o.maxY();
        if (r <= l || b <= t) return {};
        return {l, t, r - l, b - t};
    }
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
    bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    Rect apply(const Rect& r) const {
        return {r.x + left, r.y + top, r.width - left - right, r.height - top - bottom};
    }
};

}  // namespace ns
