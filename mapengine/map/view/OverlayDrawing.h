#pragma once

// What the markers drawn straight with GL share: a picture on a quad over the map, and the
// pictures they keep until the GL thread may free them.

#include <GLES/gl.h>

#include <vector>

#include "mapengine/utility/core/AutoPtr.h"

namespace vodiziva::engine::graphics {
class GLBitmap;
}

namespace vodiziva::engine::core {

// Two triangles in GL units about the point the quad is drawn at, the picture upright on them.
struct ImageQuad {
    // Take it after `beginImageDraw`: binding is what sets the picture's extent in its texture.
    ImageQuad(const graphics::GLBitmap& image, float left, float top, float right, float bottom);

    GLfloat vertices[18];
    GLfloat texture[12];
};

// Binds `image` for a quad blended over the frame, unlit and in front of everything.
void beginImageDraw(graphics::GLBitmap& image);
// With the current matrix.
void drawImageQuad(const ImageQuad& quad);
// Puts back what `beginImageDraw` changed.
void endImageDraw();

// The newest picture is the one shown; the ones it replaced give up their textures here, on
// the GL thread, and leave the list.
void releaseOlderBitmaps(std::vector<zedor::core::AutoPtr<graphics::GLBitmap>>& list);

}  // namespace vodiziva::engine::core
