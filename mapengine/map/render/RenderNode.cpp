#include "mapengine/map/render/RenderNode.h"

#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "mapengine/framework/math/Projection.h"
#include "mapengine/map/render/TileRender.h"

namespace mapengine {

uint64_t RenderNode::nextSerial() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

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
        // A tile no route or traffic line crosses: its pixels and the texture made of them
        // held a blank screenful twice over, about a seventh of the heap on a drive.
        bitmap.releasePixels();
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

namespace {

// A unit normal's component in 127ths, as GL reads a byte normal back. One that rises at all
// keeps at least a 127th, so only a true wall reads as one.
int8_t toNormalByte(float n) {
    // Rounded half away from zero, as lround does, without its call: a float plus a half is
    // exact in a double.
    const double s = double(std::clamp(n, -1.0f, 1.0f) * 127.0f);
    const int q = s < 0 ? -int(0.5 - s) : int(s + 0.5);
    if (q == 0 && n != 0) return n > 0 ? 1 : -1;
    return int8_t(q);
}

// True when the box lies wholly beyond one side of the view volume, in clip space of `mvp`
// (column-major): then none of it can draw. A hair of slack keeps boxes that touch the edge.
bool outsideView(const float* lo, const float* hi, const float* mvp) {
    int below[3] = {0, 0, 0}, above[3] = {0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {(corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1],
                            (corner & 4) ? hi[2] : lo[2]};
        float c[4];
        for (int r = 0; r < 4; ++r)
            c[r] = mvp[r] * p[0] + mvp[4 + r] * p[1] + mvp[8 + r] * p[2] + mvp[12 + r];
        const float slack = 1e-3f * std::fabs(c[3]) + 1e-6f;
        for (int a = 0; a < 3; ++a) {
            if (c[a] < -c[3] - slack) ++below[a];
            if (c[a] > c[3] + slack) ++above[a];
        }
    }
    for (int a = 0; a < 3; ++a)
        if (below[a] == 8 || above[a] == 8) return true;
    return false;
}

// The eye's position in the coordinates `modelView` (column-major, affine) takes to eye space:
// where the origin of eye space comes from. False when the matrix cannot be inverted.
bool eyeOf(const float* m, float* out) {
    const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
                 k = m[10];
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (!(std::fabs(det) > 0)) return false;
    const double t[3] = {-m[12], -m[13], -m[14]};
    // Cramer's rule for A x = -t.
    const double inv[9] = {(e * k - f * h) / det, (c * h - b * k) / det, (b * f - c * e) / det,
                           (f * g - d * k) / det, (a * k - c * g) / det, (c * d - a * f) / det,
                           (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    for (int r = 0; r < 3; ++r)
        out[r] = float(inv[3 * r] * t[0] + inv[3 * r + 1] * t[1] + inv[3 * r + 2] * t[2]);
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

// The vertices of one block seen so far, by place and normal bits, with their index: open
// addressing over a table kept from block to block and cleared by a new stamp, as a node-based
// map would allocate for every vertex of every block.
class VertexTable {
  public:
    using Key = std::array<uint32_t, 6>;

    // Ready for up to `vertices` vertices.
    void clear(uint32_t vertices) {
        size_t size = 16;
        shift_ = 60;
        while (size < 2 * size_t(vertices)) size *= 2, --shift_;
        if (size > slots_.size()) {
            slots_.assign(size, Slot());
            stamp_ = 0;
        }
        mask_ = size - 1;
        if (++stamp_ == 0) {
            std::fill(slots_.begin(), slots_.end(), Slot());
            stamp_ = 1;
        }
    }
    // The index of an equal vertex seen before, or `fresh` kept as the key's; true when fresh.
    std::pair<uint16_t, bool> find(const Key& key, uint16_t fresh) {
        // Multiplied and taken from the top bits: the low bits of places and normals say little.
        uint64_t h = (uint64_t(key[0]) << 32 | key[1]) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (uint64_t(key[2]) << 32 | key[3])) * 0xC2B2AE3D27D4EB4Full;
        h = (h ^ (uint64_t(key[4]) << 32 | key[5])) * 0x9E3779B97F4A7C15ull;
        for (size_t i = size_t(h >> shift_);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.stamp != stamp_) {
                s = {key, fresh, stamp_};
                return {fresh, true};
            }
            if (s.key == key) return {s.index, false};
        }
    }

  private:
    struct Slot {
        Key key{};
        uint16_t index = 0;
        uint32_t stamp = 0;
    };
    std::vector<Slot> slots_;
    size_t mask_ = 15;
    int shift_ = 60;
    uint32_t stamp_ = 0;
};

VertexTable& vertexTable() {
    static thread_local VertexTable table;
    return table;
}

}  // namespace

bool BuildingNode::cullWalls = true;

BuildingNode::~BuildingNode() = default;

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

void BuildingNode::endBlock() {
    const auto count = uint32_t(vertices.size() / 3);
    if (blockEnds_.empty() || blockEnds_.back() != count) blockEnds_.push_back(count);
}

void BuildingNode::startChunk(bool newBase) {
    const auto vertexCount = uint32_t(mesh.size());
    if (newBase) base_ = vertexCount;
    Chunk c;
    c.firstIndex = uint32_t(indices.size());
    c.baseVertex = base_;
    for (int a = 0; a < 3; ++a) {
        c.lo[a] = std::numeric_limits<float>::max();
        c.hi[a] = std::numeric_limits<float>::lowest();
    }
    chunks.push_back(c);
    chunkVertices_ = 0;
}

uint16_t BuildingNode::addVertex(float x, float y, float z, const Point3D& n) {
    Chunk& c = chunks.back();
    const float at[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
        c.lo[a] = std::min(c.lo[a], at[a]);
        c.hi[a] = std::max(c.hi[a], at[a]);
    }
    ++chunkVertices_;
    mesh.push_back(
        {x, y, z, toNormalByte(float(n.x)), toNormalByte(float(n.y)), toNormalByte(float(n.z))});
    return uint16_t(mesh.size() - 1 - base_);
}

void BuildingNode::addBlock(const std::vector<TPPLPoint>& ring, double h,
                            const std::vector<uint32_t>& roof) {
    blocksPacked_ = true;
    if (chunks.empty() || chunkVertices_ >= kChunkVertices) startChunk(chunks.empty());
    // Indices are 16 bits: a new base once a face's corners might not fit.
    const auto room = [this](uint32_t corners) {
        if (uint32_t(mesh.size()) - base_ + corners <= 65536) return true;
        startChunk(true);
        return false;
    };
    const auto fh = float(h);
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const Point3D ti(ring[i].x, ring[i].y, h), tj(ring[i + 1].x, ring[i + 1].y, h);
        const Point3D bi(ring[i].x, ring[i].y, 0);
        // Both triangles of a wall have this very normal, bit for bit, or none.
        Point3D n;
        if (!norm(tj, ti, bi, n)) continue;
        room(4);
        const auto xi = float(ring[i].x), yi = float(ring[i].y);
        const auto xj = float(ring[i + 1].x), yj = float(ring[i + 1].y);
        const uint16_t top1 = addVertex(xj, yj, fh, n), top0 = addVertex(xi, yi, fh, n);
        const uint16_t foot0 = addVertex(xi, yi, 0, n), foot1 = addVertex(xj, yj, 0, n);
        indices.insert(indices.end(), {top1, top0, foot0, top1, foot0, foot1});
        chunks.back().indexCount += 6;
    }
    // The roof's corners by ring index, for each way a triangle may face: one up and one down
    // share no vertex, as their normals differ.
    static thread_local std::vector<int32_t> up, down;
    up.assign(ring.size(), -1);
    down.assign(ring.size(), -1);
    for (size_t t = 0; t + 3 <= roof.size(); t += 3) {
        const uint32_t k[3] = {roof[t], roof[t + 1], roof[t + 2]};
        Point3D n;
        if (!norm(Point3D(ring[k[0]].x, ring[k[0]].y, h), Point3D(ring[k[1]].x, ring[k[1]].y, h),
                  Point3D(ring[k[2]].x, ring[k[2]].y, h), n))
            continue;
        if (!room(3)) {
            std::fill(up.begin(), up.end(), -1);
            std::fill(down.begin(), down.end(), -1);
        }
        std::vector<int32_t>& seen = n.z > 0 ? up : down;
        for (const uint32_t corner : k) {
            int32_t& index = seen[corner];
            if (index < 0) index = addVertex(float(ring[corner].x), float(ring[corner].y), fh, n);
            indices.push_back(uint16_t(index));
        }
        chunks.back().indexCount += 3;
    }
}

void BuildingNode::pack() {
    if (packed_) return;
    packed_ = true;
    if (!blocksPacked_) {
        endBlock();
        mesh.clear();
        indices.clear();
        chunks.clear();
        mesh.reserve(vertices.size() / 3);
        indices.reserve(vertices.size() / 3);
    }
    // Within a block: a roof's triangles share its ring, a wall's two share their edge where
    // their normals agree to the bit. Only equal vertices are shared, so every triangle keeps
    // exactly the vertices it was added with.
    VertexTable& seen = vertexTable();
    uint32_t v = 0;
    for (const uint32_t end : blockEnds_) {
        if (chunks.empty() || chunkVertices_ >= kChunkVertices) startChunk(chunks.empty());
        seen.clear(end - v);
        for (; v + 3 <= end; v += 3) {
            // Indices are 16 bits: a new base once a triangle's vertices might not fit.
            if (uint32_t(mesh.size()) - base_ + 3 > 65536) {
                startChunk(true);
                seen.clear(end - v);
            }
            for (uint32_t k = v; k < v + 3; ++k) {
                VertexTable::Key key;
                std::memcpy(key.data(), &vertices[3 * size_t(k)], 3 * sizeof(float));
                std::memcpy(key.data() + 3, &normals[3 * size_t(k)], 3 * sizeof(float));
                auto [index, fresh] = seen.find(key, uint16_t(mesh.size() - base_));
                if (fresh) {
                    const float* at = &vertices[3 * size_t(k)];
                    const float* n = &normals[3 * size_t(k)];
                    addVertex(at[0], at[1], at[2], Point3D(n[0], n[1], n[2]));
                }
                indices.push_back(index);
            }
            chunks.back().indexCount += 3;
        }
    }
    if (!chunks.empty() && chunks.back().indexCount == 0) chunks.pop_back();
    mesh.shrink_to_fit();
    indices.shrink_to_fit();
    std::vector<float>().swap(vertices);
    std::vector<float>().swap(normals);
    std::vector<uint32_t>().swap(blockEnds_);
}

void BuildingNode::drawChunks(const float* mvp, const float* eye) {
    constexpr size_t kStride = sizeof(MeshVertex);
    // Triangles kept of the chunks in view on one base, when walls are sorted out here.
    static thread_local std::vector<uint16_t> kept;
    kept.clear();
    // Neighbouring chunks in view on one base go in one call.
    uint32_t runBase = 0, runFirst = 0, runCount = 0;
    int64_t pointedBase = -1;
    const auto point = [&](uint32_t base) {
        if (pointedBase == base) return;
        const MeshVertex* at = mesh.data() + base;
        glVertexPointer(3, GL_FLOAT, GLsizei(kStride), &at->x);
        glNormalPointer(GL_BYTE, GLsizei(kStride), &at->nx);
        pointedBase = base;
    };
    const auto flush = [&] {
        if (runCount > 0) {
            point(runBase);
            glDrawElements(GL_TRIANGLES, GLsizei(runCount), GL_UNSIGNED_SHORT,
                           indices.data() + runFirst);
        }
        runCount = 0;
        if (kept.empty()) return;
        point(runBase);
        glDrawElements(GL_TRIANGLES, GLsizei(kept.size()), GL_UNSIGNED_SHORT, kept.data());
        kept.clear();
    };
    for (const Chunk& c : chunks) {
        if (outsideView(c.lo, c.hi, mvp)) {
            if (eye == nullptr) flush();
            continue;
        }
        ++chunksDrawn_;
        if (eye != nullptr) {
            if (c.baseVertex != runBase) flush();
            runBase = c.baseVertex;
            // A wall facing away from the eye is culled by GL after its vertices were lit and
            // projected; left out here, they are not. Walls seen nearly edge on stay for GL to
            // decide. Roofs face the sky and stay.
            const MeshVertex* base = mesh.data() + c.baseVertex;
            for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; i += 3) {
                const MeshVertex& v = base[indices[i]];
                if (v.nz == 0) {
                    const float ex = eye[0] - v.x, ey = eye[1] - v.y, ez = eye[2] - v.z;
                    const float facing = float(v.nx) * ex + float(v.ny) * ey;
                    if (facing < -0.127f * (std::fabs(ex) + std::fabs(ey) + std::fabs(ez)))
                        continue;
                }
                kept.insert(kept.end(), &indices[i], &indices[i] + 3);
            }
            continue;
        }
        if (runCount > 0 && (c.baseVertex != runBase || c.firstIndex != runFirst + runCount))
            flush();
        if (runCount == 0) runBase = c.baseVertex, runFirst = c.firstIndex;
        runCount += c.indexCount;
    }
    flush();
}

int BuildingNode::draw_real(framework::Projection& camera) {
    if (!packed_) pack();
    chunksDrawn_ = 0;
    if (indices.empty()) return 0;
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
    float modelView[16], projection[16], mvp[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + r] * modelView[c * 4 + k];
            mvp[c * 4 + r] = sum;
        }
    // Where the eye is among the blocks, under a perspective projection.
    float eyeAt[3];
    const float* eye = nullptr;
    if (cullWalls && projection[11] == -1 && projection[15] == 0 && eyeOf(modelView, eyeAt))
        eye = eyeAt;
    // From memory, as client arrays: the software driver reads them where they lie, and the
    // triangles kept are picked here every frame anyway, so a buffer object would only be a
    // second copy of every vertex.
    drawChunks(mvp, eye);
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
