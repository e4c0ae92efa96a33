#include "mapengine/map/render/RenderNode.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mapengine/framework/math/Projection.h"

namespace mapengine {

void Texture::trimToContent() {
    const int w = bitmap.contentWidth, h = bitmap.contentHeight;
    if (!bitmap.hasPixels() || w <= 0 || h <= 0 || (bitmap.type != 2 && bitmap.type != 3)) return;
    const size_t bytes = size_t(glBitmapBytesPerPixel(bitmap.type));
    const size_t stride = size_t(bitmap.width) * bytes;
    const auto* base = static_cast<const unsigned char*>(bitmap.pixels);
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        // Premultiplied: a texel that adds nothing when blended is all zero bytes.
        const unsigned char* row = base + size_t(y) * stride;
        const unsigned char* end = row + size_t(w) * bytes;
        const unsigned char* first = std::find_if(row, end, [](unsigned char b) { return b != 0; });
        if (first == end) continue;
        const unsigned char* last = end - 1;
        while (*last == 0) --last;
        left = std::min(left, int(size_t(first - row) / bytes));
        right = std::max(right, int(size_t(last - row) / bytes) + 1);
        if (top == h) top = y;
        bottom = y + 1;
    }
    if (right < 0) {
        drawLeft = drawTop = 0;
        drawRight = drawBottom = 0;
        return;
    }
    // Two texels round the content: the linear filter reads one texel beyond where a
    // fragment's centre falls, so fragments outside sample only zero texels, which leave the
    // picture under them as it was.
    constexpr int kMargin = 2;
    drawLeft = std::max(0, left - kMargin);
    drawTop = std::max(0, top - kMargin);
    drawRight = std::min(w, right + kMargin);
    drawBottom = std::min(h, bottom + kMargin);
}

int Texture::draw_real(framework::Projection& camera) {
    if (!bitmap.hasPixels()) return 0;
    const int x0 = drawLeft, y0 = drawTop;
    const int x1 = drawRight < 0 ? bitmap.contentWidth : drawRight;
    const int y1 = drawBottom < 0 ? bitmap.contentHeight : drawBottom;
    if (x1 <= x0 || y1 <= y0) return 0;
    bitmap.bindToGL();
    const bool blend = bitmap.type == 2 || bitmap.type == 3;
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4f(1, 1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // No depth test: every draw of the map passes it (GL_ALWAYS), so depth writes would only
    // cost fill.
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    Point3D o = origin;
    camera.engineToGl(o);
    glTranslatef(float(o.x), float(o.y), float(o.z));
    glRotatef(rotation, 0, 0, 1);
    const float u0 = float(x0) / float(bitmap.width), u1 = float(x1) / float(bitmap.width);
    const float v0 = float(y0) / float(bitmap.height), v1 = float(y1) / float(bitmap.height);
    texCoords = {u1, v0, u0, v0, u0, v1, u1, v0, u0, v1, u1, v1};
    if (pixelGeoLength == 0) pixelGeoLength = float(camera.getPixelGeoLength());
    const float k = float(pixelGeoLength * camera.engineToGlScale());
    const float right = k * float(x1 - anchor.x);
    const float left = float(x0 - anchor.x) * k;
    const float top = float(anchor.y - y0) * k;
    const float bottom = -(k * float(y1 - anchor.y));
    vertices = {right, top, left, top, left, bottom, right, top, left, bottom, right, bottom};
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glDrawArrays(GL_TRIANGLES, 0, 6);
    if (blend) glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    return 0;
}

void Texture::dumpTo(const char* dir) {
    if (!bitmap.hasPixels() || dir == nullptr) return;
    char name[256];
    std::snprintf(name, sizeof name, "%s/Texture_layerType%d_coorx%f_coory%f.png", dir,
                  getLayerType(), origin.x, origin.y);
    bitmap.writeTo(name);
}

bool norm(const Point3D& a, const Point3D& b, const Point3D& c, Point3D& out) {
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0) || !std::isfinite(len)) {
        out = Point3D(0, 0, 0);
        return false;
    }
    out = Point3D(nx / len, ny / len, nz / len);
    return true;
}

BuildingNode::~BuildingNode() {
    for (auto* f : faces) delete f;
}

bool BuildingNode::addTriangle(const Point3D& a, const Point3D& b, const Point3D& c) {
    Point3D n;
    // A wall between two equal ring points has no area and no normal: it draws nothing anyway.
    if (!norm(a, b, c, n)) return false;
    // Element by element: a tile's blocks add tens of thousands of triangles, and inserting
    // three-element ranges costs several times more than appending.
    for (const Point3D* p : {&a, &b, &c}) {
        vertices.push_back(float(p->x));
        vertices.push_back(float(p->y));
        vertices.push_back(float(p->z));
        normals.push_back(float(n.x));
        normals.push_back(float(n.y));
        normals.push_back(float(n.z));
    }
    return true;
}

int BuildingNode::draw_real(framework::Projection& camera) {
    if (vertices.size() < 3) return 0;
    if (camera.getMode() != 1) camera.switchMode(1);
    if (!camera.isNightOn()) camera.nightOn();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_RESCALE_NORMAL);
    // No depth test: each face covers what was drawn before it, and nothing tests against the
    // buildings' depth afterwards, so writing it was only work for every fragment.
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glFrontFace(GL_CCW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const GLfloat ambient[] = {0.52f, 0.52f, 0.52f, 0.8f};
    const GLfloat diffuse[] = {0.4f, 0.4f, 0.4f, 0.8f};
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 36.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glPushMatrix();
    Point3D o = origin;
    camera.engineToGl(o);
    const double s = camera.engineToGlScale();
    const double current = riseHeight(camera.getNow());
    glTranslatef(float(o.x), float(o.y), float(o.z + s * (current - height)));
    glScalef(float(s), float(s), float(s));
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / 3));
    glPopMatrix();
    glDisable(GL_RESCALE_NORMAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    return camera.getNow() - startTime < riseDuration ? 1 : 0;
}

double BuildingNode::riseHeight(int64_t nowMs) {
    if (startTime == 0) startTime = nowMs;
    const int64_t elapsed = nowMs - startTime;
    const double h = height;
    return elapsed < riseDuration ? h * double(elapsed) / double(riseDuration) : h;
}

}  // namespace mapengine
