#include "mapengine/map/render/GLBitmapLoc.h"

#include <GLES/gl.h>

#include <cstdlib>
#include <cstring>

#include "mapengine/framework/base/Check.h"
#include "mapengine/map/render/RenderNode.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"

namespace mapengine {

namespace {

gfx::PixelFormat formatOf(int type) {
    switch (type) {
        case 1:
            return gfx::PixelFormat::kRGB565;
        case 2:
            return gfx::PixelFormat::kARGB4444;
        case 3:
            return gfx::PixelFormat::kARGB8888;
        default:
            return gfx::PixelFormat::kNone;
    }
}

void uploadFormat(int type, GLenum& format, GLenum& pixelType) {
    format = type == 1 ? GL_RGB : GL_RGBA;
    pixelType = type == 1 ? GL_UNSIGNED_SHORT_5_6_5
                          : (type == 2 ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE);
}

void setTextureParameters() {
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
}

}  // namespace

int glBitmapBytesPerPixel(int type) {
    return type == 1 || type == 2 ? 2 : (type == 3 ? 4 : 0);
}

MemReUseList::~MemReUseList() {
    for (void* b : buffers) std::free(b);
}

void* MemReUseList::getMem(int size) {
    if (buffers.empty()) return std::malloc(size_t(size));
    void* b = buffers.front();
    buffers.pop_front();
    --count;
    return b;
}

int MemReUseList::addMem(void* buffer) {
    if (count > capacity) {
        std::free(buffer);
        return 0;
    }
    ++count;
    buffers.push_back(buffer);
    return 1;
}

MemoryManager::MemoryManager() {
    lists_[0x10000] = new MemReUseList(10);
    lists_[0x20000] = new MemReUseList(20);
    lists_[0x40000] = new MemReUseList(10);
    lists_[0x80000] = new MemReUseList(10);
}

MemoryManager::~MemoryManager() {
    for (auto& [size, l] : lists_) delete l;
}

void* MemoryManager::mallocMem(int size) {
    auto it = lists_.find(size);
    return it != lists_.end() ? it->second->getMem(size) : std::malloc(size_t(size));
}

void MemoryManager::freeMem(int size, void* buffer) {
    auto it = lists_.find(size);
    if (it != lists_.end())
        it->second->addMem(buffer);
    else
        std::free(buffer);
}

const MemReUseList* MemoryManager::list(int size) const {
    auto it = lists_.find(size);
    return it == lists_.end() ? nullptr : it->second;
}

GLBitmapLoc::~GLBitmapLoc() {
    releasePixels();
}

void GLBitmapLoc::releasePixels() {
    if (pixels == nullptr) return;
    if (memoryManager != nullptr)
        memoryManager->freeMem(width * height * glBitmapBytesPerPixel(type), pixels);
    else
        std::free(pixels);
    pixels = nullptr;
}

bool GLBitmapLoc::allocPixels(int t, int w, int h) {
    if (pixels != nullptr) return true;
    if (t == 0 || glBitmapBytesPerPixel(t) == 0 || w <= 0 || h <= 0) return false;
    const int size = w * h * glBitmapBytesPerPixel(t);
    void* p = memoryManager != nullptr ? memoryManager->mallocMem(size) : std::malloc(size_t(size));
    if (p == nullptr) return false;
    width = contentWidth = w;
    height = contentHeight = h;
    type = t;
    pixels = p;
    if (t == 1) {
        // One row converted, the others copied from it.
        gfx::Bitmap first;
        first.wrapPixels(gfx::PixelFormat::kRGB565, w, 1, p);
        first.eraseColor(0xFFEFEFEF);
        const size_t rowBytes = size_t(w) * 2;
        for (int y = 1; y < h; ++y)
            std::memcpy(static_cast<char*>(p) + size_t(y) * rowBytes, p, rowBytes);
    } else {
        std::memset(p, 0, size_t(size));
    }
    return true;
}

int GLBitmapLoc::GlBitmapToSkType(int t) {
    return t == 1 ? 4 : (t == 2 ? 5 : (t == 3 ? 6 : 0));
}

void GLBitmapLoc::bindToGL() {
    if (textureId != 0) {
        glBindTexture(GL_TEXTURE_2D, textureId);
        return;
    }
    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    setTextureParameters();
    if (pixels == nullptr || type < 1 || type > 3) return;
    GLenum format, pixelType;
    uploadFormat(type, format, pixelType);
    glPixelStorei(GL_UNPACK_ALIGNMENT, type == 3 ? 4 : 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, pixelType, pixels);
}

void GLBitmapLoc::reBindToGL() {
    glBindTexture(GL_TEXTURE_2D, textureId);
    setTextureParameters();
    if (pixels == nullptr || type < 1 || type > 3) return;
    GLenum format, pixelType;
    uploadFormat(type, format, pixelType);
    glPixelStorei(GL_UNPACK_ALIGNMENT, type == 3 ? 4 : 2);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, pixelType, pixels);
}

bool GLBitmapLoc::wrapInto(gfx::Bitmap& out) const {
    return pixels != nullptr && out.wrapPixels(formatOf(type), width, height, pixels);
}

bool GLBitmapLoc::writeTo(const std::string& path) const {
    gfx::Bitmap b;
    return wrapInto(b) && gfx::writePng(b, path);
}

void TextureManager::bindTexures(std::vector<RenderNode*>* list) {
    nodes.clear();
    for (RenderNode* n : *list) {
        if (n == nullptr || (n->getNodeType() != 1 && n->getNodeType() != 3)) continue;
        auto* t = static_cast<TextureNode*>(n);
        // A picture without pixels draws nothing: it needs no texture.
        if (t->bound || !t->getGLBitmap()->hasPixels() || !accept(n)) continue;
        t->bound = true;
        nodes.push_back(t);
    }
    if (!nodes.empty()) genGlTexIds();
}

void TextureManager::genGlTexIds() {
    needTexture.clear();
    keptIds.clear();
    freeIds.clear();
    for (TextureNode* n : nodes) {
        GLBitmapLoc* b = n->getGLBitmap();
        auto it = glBindTextures.find(b->textureId);
        if (b->textureId != 0 && it != glBindTextures.end() && it->second == n) {
            keptIds.insert(b->textureId);
        } else {
            b->textureId = 0;
            needTexture.push_back(n);
        }
    }
    for (auto& [id, node] : glBindTextures) {
        if (keptIds.count(id) == 0) {
            freeIds.insert(id);
            node = nullptr;
        }
    }
    for (TextureNode* n : needTexture) {
        if (freeIds.empty()) {
            n->getGLBitmap()->bindToGL();
            glBindTextures[n->getGLBitmap()->textureId] = n;
            continue;
        }
        const unsigned f = *freeIds.begin();
        FW_CHECK(glBindTextures.count(f) != 0, "glBindTextures",
                 "mapengine/map/render/GLBitmapLoc");
        reUseTexture(f, n);
        freeIds.erase(f);
        glBindTextures[f] = n;
    }
}

bool TextureManagerFixSize::accept(RenderNode* node) {
    if (node->getNodeType() != 1 && node->getNodeType() != 3) return false;
    const GLBitmapLoc* b = static_cast<TextureNode*>(node)->getGLBitmap();
    return b->width == width && b->height == height && b->type == type;
}

int TextureManagerFixSize::reUseTexture(unsigned id, RenderNode* node) {
    if (node->getNodeType() != 1 && node->getNodeType() != 3) return 0;
    GLBitmapLoc* b = static_cast<TextureNode*>(node)->getGLBitmap();
    b->textureId = id;
    b->reBindToGL();
    return 1;
}

bool TextureManagerDefault::accept(RenderNode* node) {
    return node->getNodeType() == 1 || node->getNodeType() == 3;
}

int TextureManagerDefault::reUseTexture(unsigned id, RenderNode* node) {
    if (node->getNodeType() != 1 && node->getNodeType() != 3) return 0;
    glDeleteTextures(1, &id);
    GLBitmapLoc* b = static_cast<TextureNode*>(node)->getGLBitmap();
    b->textureId = 0;
    b->bindToGL();
    return 1;
}

void TextureManagerDefault::genGlTexIds() {
    // A freed name is deleted and the node gets whatever name GL gives it, so the table is
    // rebuilt from the names the nodes really hold.
    TextureManager::genGlTexIds();
    for (auto it = glBindTextures.begin(); it != glBindTextures.end();) {
        if (it->second == nullptr) {
            ++it;
            continue;
        }
        auto* n = static_cast<TextureNode*>(it->second);
        const unsigned real = n->getGLBitmap()->textureId;
        if (real == it->first) {
            ++it;
            continue;
        }
        it = glBindTextures.erase(it);
        glBindTextures[real] = n;
    }
}

TextureBinder::TextureBinder() {
    managers_ = {new TextureManagerFixSize(128, 128, 3),
                 new TextureManagerFixSize(256, 256, 3),
                 new TextureManagerFixSize(256, 256, 2),
                 new TextureManagerFixSize(512, 512, 2),
                 new TextureManagerFixSize(256, 256, 1),
                 new TextureManagerFixSize(512, 512, 1),
                 new TextureManagerDefault()};
}

TextureBinder::~TextureBinder() {
    for (TextureManager* m : managers_) delete m;
}

int TextureBinder::bindGLTextures(std::vector<RenderNode*>* list) {
    if (list == nullptr) return 1;
    for (RenderNode* n : *list)
        if (n != nullptr && (n->getNodeType() == 1 || n->getNodeType() == 3))
            static_cast<TextureNode*>(n)->bound = false;
    for (TextureManager* m : managers_) m->bindTexures(list);
    return 1;
}

}  // namespace mapengine
