#pragma once

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gfx {
class Bitmap;
}

namespace mapengine {

class RenderNode;
class TextureNode;

// Bitmap types: 1 RGB 565 (opaque tiles), 2 RGBA 4444 (overlay tiles), 3 RGBA 8888 (atlases).
int glBitmapBytesPerPixel(int type);

// A bounded list of pixel buffers of one size.
class MemReUseList {
  public:
    explicit MemReUseList(int capacity) : capacity(capacity) {}
    ~MemReUseList();
    MemReUseList(const MemReUseList&) = delete;
    MemReUseList& operator=(const MemReUseList&) = delete;

    void* getMem(int size);
    // 0 when the list is full and the buffer was freed.
    int addMem(void* buffer);

    std::list<void*> buffers;
    int count = 0;
    int capacity;
};

// Recycles the pixel buffers of the common tile and atlas sizes. Refresh thread only.
class MemoryManager {
  public:
    MemoryManager();
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* mallocMem(int size);
    void freeMem(int size, void* buffer);
    const MemReUseList* list(int size) const;

  private:
    std::map<int, MemReUseList*> lists_;
};

// Pooled tile pixels with their GL texture name.
class GLBitmapLoc {
  public:
    explicit GLBitmapLoc(MemoryManager* memory = nullptr) : memoryManager(memory) {}
    virtual ~GLBitmapLoc();
    GLBitmapLoc(const GLBitmapLoc&) = delete;
    GLBitmapLoc& operator=(const GLBitmapLoc&) = delete;

    bool allocPixels(int type, int w, int h);
    static int GlBitmapToSkType(int type);
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    bool hasPixels() const { return pixels != nullptr; }
    // Gives the pixels back, to the pool they came from; the size and type stay.
    void releasePixels();
    // GL thread: binds the texture, creating and uploading it the first time.
    void bindToGL();
    // GL thread: uploads into the existing texture `textureId` with a sub-image upload.
    void reBindToGL();
    bool writeTo(const std::string& path) const;
    // Points `out` at these pixels, in their own format, for drawing into; false without pixels.
    bool wrapInto(gfx::Bitmap& out) const;

    unsigned textureId = 0;
    int width = 0, height = 0;
    int contentWidth = 0, contentHeight = 0;
    int type = 0;
    void* pixels = nullptr;
    MemoryManager* memoryManager;
};

// Gives each texture node of a draw list a GL name, recycling the names of nodes that left it.
class TextureManager {
  public:
    virtual ~TextureManager() = default;
    virtual void bindTexures(std::vector<RenderNode*>* list);
    virtual bool accept(RenderNode* node) = 0;
    virtual int reUseTexture(unsigned id, RenderNode* node) = 0;
    virtual void genGlTexIds();

    std::map<unsigned, RenderNode*> glBindTextures;
    std::vector<TextureNode*> needTexture;
    std::set<unsigned> keptIds;
    std::set<unsigned> freeIds;
    std::vector<TextureNode*> nodes;
};

class TextureManagerFixSize : public TextureManager {
  public:
    TextureManagerFixSize(int w, int h, int t) : width(w), height(h), type(t) {}
    bool accept(RenderNode* node) override;
    int reUseTexture(unsigned id, RenderNode* node) override;

    int width, height, type;
};

// Any other size: a free name is deleted and the node gets a new one, recorded under the name
// it really holds.
class TextureManagerDefault : public TextureManager {
  public:
    bool accept(RenderNode* node) override;
    int reUseTexture(unsigned id, RenderNode* node) override;
    void genGlTexIds() override;
};

class TextureBinder {
  public:
    TextureBinder();
    ~TextureBinder();
    TextureBinder(const TextureBinder&) = delete;
    TextureBinder& operator=(const TextureBinder&) = delete;

    int bindGLTextures(std::vector<RenderNode*>* list);
    const std::vector<TextureManager*>& managers() const { return managers_; }

  private:
    std::vector<TextureManager*> managers_;
};

}  // namespace mapengine
