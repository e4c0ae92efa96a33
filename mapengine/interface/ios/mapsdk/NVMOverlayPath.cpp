#include "mapengine/interface/ios/mapsdk/NVMOverlayPath.h"

#include "platform/gfx/Context.h"

namespace {
// Control-point distance of a cubic quarter circle, as a fraction of the radius.
constexpr float kKappa = 0.5522847498f;
}  // namespace

void NVMAddEllipseInRect(gfx::Path& path, const ns::Rect& rect) {
    const float cx = static_cast<float>(rect.midX()), cy = static_cast<float>(rect.midY());
    const float rx = static_cast<float>(rect.width / 2), ry = static_cast<float>(rect.height / 2);
    const float kx = rx * kKappa, ky = ry * kKappa;
    path.moveTo(cx + rx, cy);
    path.cubicTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    path.cubicTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    path.cubicTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    path.cubicTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    path.close();
}

void NVMAddPathToContext(gfx::Context& context, const gfx::Path& path) {
    context.beginPath();
    const auto& pts = path.points();
    size_t i = 0;
    for (gfx::Path::Verb verb : path.verbs()) {
        switch (verb) {
            case gfx::Path::Verb::kMove:
                context.moveTo(pts[i].x, pts[i].y);
                i += 1;
                break;
            case gfx::Path::Verb::kLine:
                context.lineTo(pts[i].x, pts[i].y);
                i += 1;
                break;
            case gfx::Path::Verb::kQuad:
                context.quadTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
                i += 2;
                break;
            case gfx::Path::Verb::kCubic:
                context.curveTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x,
                                pts[i + 2].y);
                i += 3;
                break;
            case gfx::Path::Verb::kClose:
                context.closePath();
                break;
        }
    }
}
