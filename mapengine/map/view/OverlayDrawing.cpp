#include "mapengine/map/view/OverlayDrawing.h"

#include "mapengine/map/render/GLBitmap.h"

namespace vodiziva::engine::core {

ImageQuad::ImageQuad(const graphics::GLBitmap& image, float left, float top, float right,
                     float bottom)
    : vertices{right, top, 0, left, top,    0, left,  bottom, 0,
               right, top, 0, left, bottom, 0, right, bottom, 0} {
    const float u = image.getGlTextureWidth(), v = image.getGlTextureHeight();
    const GLfloat uv[] = {u, 0, 0, 0, 0, v, u, 0, 0, v, u, v};
    for (size_t i = 0; i < 12; ++i) texture[i] = uv[i];
}

void beginImageDraw(graphics::GLBitmap& image) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    image.bindToGL();
}

void drawImageQuad(const ImageQuad& quad) {
    glVertexPointer(3, GL_FLOAT, 0, quad.vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, quad.texture);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void endImageDraw() {
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void releaseOlderBitmaps(std::vector<zedor::core::AutoPtr<graphics::GLBitmap>>& list) {
    if (list.size() < 2) return;
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (!list[i].isNull()) list[i]->releaseGL();
    list.erase(list.begin(), list.end() - 1);
}

}  // namespace vodiziva::engine::core
