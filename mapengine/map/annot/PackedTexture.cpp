#include "mapengine/map/annot/PackedTexture.h"

#include <GLES/gl.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>

#include "mapengine/framework/math/Projection.h"

namespace mapengine {

using VodizIva::Bound;

namespace {

bool inside(const Bound& a, const Bound& b) {
    return a.minx >= b.minx && a.maxx <= b.maxx && a.miny >= b.miny && a.maxy <= b.maxy;
}

// Touching rectangles do not overlap: a free rectangle that only shares an edge with the
// packed one stays whole, so nothing free is lost.
bool overlaps(const Bound& a, const Bound& b) {
    return a.minx < b.maxx && a.maxx > b.minx && a.miny < b.maxy && a.maxy > b.miny;
}

}  // namespace

PackedTexture::~PackedTexture() {
    for (auto& [r, info] : subTextures) delete info;
}

void PackedTexture::Init(int type, int width, int height) {
    bitmap.allocPixels(type, width, height);
    for (auto& [r, info] : subTextures) delete info;
    subTextures.clear();
    freeRects = {Bound(0, float(width), 0, float(height))};
}

bool PackedTexture::Insert(Bound& out, int w, int h) {
    int bestY = INT_MAX, bestX = INT_MAX;
    bool found = false;
    Bound pick;
    for (const Bound& f : freeRects) {
        if (!(float(w) <= f.maxx - f.minx && float(h) <= f.maxy - f.miny)) continue;
        const int yEnd = int(f.miny + float(h));
        if (yEnd < bestY || (yEnd == bestY && f.minx < float(bestX))) {
            pick = Bound(f.minx, f.minx + float(w), f.miny, f.miny + float(h));
            bestY = yEnd;
            bestX = int(f.minx);
            found = true;
        }
    }
    if (!found) return false;
    out = pick;
    std::vector<Bound> next;
    for (const Bound& f : freeRects) {
        if (!overlaps(f, out)) {
            next.push_back(f);
            continue;
        }
        if (out.minx < f.maxx && out.maxx > f.minx) {
            if (f.miny < out.miny && out.miny < f.maxy)
                next.emplace_back(f.minx, f.maxx, f.miny, out.miny);
            if (out.maxy < f.maxy) next.emplace_back(f.minx, f.maxx, out.maxy, f.maxy);
        }
        if (out.miny < f.maxy && out.maxy > f.miny) {
            if (f.minx < out.minx && out.minx < f.maxx)
                next.emplace_back(f.minx, out.minx, f.miny, f.maxy);
            if (out.maxx < f.maxx) next.emplace_back(out.maxx, f.maxx, f.miny, f.maxy);
        }
    }
    for (size_t i = 0; i < next.size();) {
        bool removedI = false;
        for (size_t j = i + 1; j < next.size();) {
            if (inside(next[i], next[j])) {
                next.erase(next.begin() + long(i));
                removedI = true;
                break;
            }
            if (inside(next[j], next[i]))
                next.erase(next.begin() + long(j));
            else
                ++j;
        }
        if (!removedI) ++i;
    }
    freeRects = std::move(next);
    subTextures[out] = nullptr;
    return true;
}

bool PackedTexture::setSubTextureRenderInfo(const Bound& rect, const TextureRenderInfo& info) {
    auto it = subTextures.find(rect);
    if (it == subTextures.end() || !(it->first == rect)) return false;
    if (it->second == nullptr) it->second = new TextureRenderInfo();
    *it->second = info;
    texCoordsDirty = true;
    return true;
}

void PackedTexture::computeTexCoords(framework::Projection&) {
    if (!texCoordsDirty) return;
    texCoordsDirty = false;
    texCoords.clear();
    const float w = float(bitmap.width), h = float(bitmap.height);
    for (const auto& [r, info] : subTextures) {
        if (info == nullptr) continue;
        const float s0 = r.minx / w, s1 = r.maxx / w, t0 = r.miny / h, t1 = r.maxy / h;
        texCoords.insert(texCoords.end(), {s1, t0, s0, t0, s0, t1, s1, t0, s0, t1, s1, t1});
    }
}

Point3D mapPoint(const Point3D& p, const Point3D& c, double degrees) {
    const double t = degrees * M_PI / 180.0;
    return Point3D((p.x - c.x) * std::cos(t) + (p.y - c.y) * std::sin(t) + c.x,
                   (p.y - c.y) * std::cos(t) - (p.x - c.x) * std::sin(t) + c.y, 0);
}

void PackedTexture::computePntCoords(framework::Projection& camera) {
    const double z = camera.getLocation().z;
    if (z == lastCameraZ && !vertices.empty()) return;
    lastCameraZ = z;
    vertices.clear();
    const double s = camera.engineToGlScale();
    for (const auto& [r, info] : subTextures) {
        if (info == nullptr) continue;
        const float k = float(
            (info->pixelGeoLength != 0 ? info->pixelGeoLength : camera.getPixelGeoLength()) * s);
        const float cx = float((info->position.x - origin.x) * s),
                    cy = float((info->position.y - origin.y) * s);
        const float left = cx - k * float(info->offset.x);
        const float right = cx + k * (float(r.maxx - r.minx) - float(info->offset.x));
        const float top = cy + k * float(info->offset.y);
        const float bottom = cy - k * (float(r.maxy - r.miny) - float(info->offset.y));
        Point3D tl(left, top, 0), bl(left, bottom, 0), tr(right, top, 0), br(right, bottom, 0);
        if (info->rotation != 0) {
            const Point3D c(cx, cy, 0);
            tl = mapPoint(tl, c, -info->rotation), bl = mapPoint(bl, c, -info->rotation);
            tr = mapPoint(tr, c, -info->rotation), br = mapPoint(br, c, -info->rotation);
        }
        for (const Point3D* p : {&tr, &tl, &bl, &tr, &bl, &br})
            vertices.insert(vertices.end(), {float(p->x), float(p->y)});
    }
}

int PackedTexture::draw3D(framework::Projection& camera) {
    if (!bitmap.hasPixels() || camera.getLevel() != level) return 0;
    bitmap.bindToGL();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    Point3D o = origin;
    camera.engineToGl(o);
    glTranslatef(float(o.x), float(o.y), float(o.z));
    glRotatef(0, 0, 0, 1);
    computeTexCoords(camera);
    computePntCoords(camera);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / 2));
    glDisable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    return 0;
}

void PackedTexture::dumpTo(const char* dir) {
    static std::atomic<int> running{0};
    if (!bitmap.hasPixels() || dir == nullptr) return;
    char name[256];
    std::snprintf(name, sizeof name, "%s/tex_lev_%d_cx_%f_cy+%f%d.png", dir, level, origin.x,
                  origin.y, running++);
    bitmap.writeTo(name);
}

}  // namespace mapengine
