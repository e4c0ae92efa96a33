#pragma once

#include <memory>

#include "platform/gfx/Path.h"
#include "platform/ns/Geometry.h"

namespace gfx {
class Context;
}

// Overlay views build their paths once in their pixel space and replay them for every tile.
using NVMPathRef = std::shared_ptr<const gfx::Path>;

// The ellipse inscribed in a rectangle, as one closed contour of four quarter curves.
void NVMAddEllipseInRect(gfx::Path& path, const ns::Rect& rect);
// Makes the path the context's current path.
void NVMAddPathToContext(gfx::Context& context, const gfx::Path& path);
