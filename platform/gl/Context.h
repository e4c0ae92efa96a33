#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace gfx {
class Bitmap;
}

namespace gl {

// A headless OpenGL ES 1.1 context drawing into an offscreen framebuffer of the view's size
// (RGBA8 colour, 16-bit depth). Made current on the thread that draws; from then on that
// thread issues plain GLES 1.1 calls.
class Context {
  public:
    // kAuto renders without any EGL surface where the driver allows it, else with a 1x1
    // pbuffer; kPbuffer always takes the pbuffer.
    enum class Surface { kAuto, kPbuffer };

    // Null, with the reason in `error`, when no GLES 1.1 context can be had.
    static std::unique_ptr<Context> create(int width, int height, std::string* error = nullptr,
                                           Surface surface = Surface::kAuto);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Makes the context current on the calling thread with its framebuffer bound.
    bool makeCurrent();
    // Releases the context from the calling thread.
    void doneCurrent();

    // Rebuilds the framebuffer at the new size (the context must be current); contents are
    // undefined until the next draw. False keeps the old size.
    bool resize(int width, int height);
    int width() const;
    int height() const;
    // The bound framebuffer's completeness (GL_FRAMEBUFFER_COMPLETE_OES when drawable); the
    // context must be current.
    unsigned framebufferStatus() const;

    // Ends a frame: waits for GL to finish and counts it.
    void present();
    uint64_t frameCount() const;
    // Frames presented by every context of the process so far.
    static uint64_t framesPresented();

    // The framebuffer as kARGB8888 with row 0 at the top (the context must be current).
    bool readPixels(gfx::Bitmap& out);
    // The framebuffer in an image's layout (bytes B, G, R, A), row 0 at the top, into
    // width × height × 4 bytes at `out` (the context must be current). Read straight into `out`
    // and turned there, so frame after frame it allocates nothing beyond one row.
    bool readImagePixels(uint8_t* out);
    // Only the pixels of columns [left, right) and rows [bottom, top) as GL counts them (rows
    // from the bottom), into their places in a whole frame at `frame` laid out as above; the
    // rest of `frame` is left as it is.
    bool readImagePixels(uint8_t* frame, int left, int bottom, int right, int top);

    // Makes the context current for the life of the guard, then gives the thread back the
    // context that was current before.
    class CurrentGuard {
      public:
        explicit CurrentGuard(Context& context);
        ~CurrentGuard();
        CurrentGuard(const CurrentGuard&) = delete;
        CurrentGuard& operator=(const CurrentGuard&) = delete;
        bool ok() const { return ok_; }

      private:
        void* display_;
        void* draw_;
        void* read_;
        void* context_;
        bool ok_ = false;
    };
    bool writePng(const std::string& path);

    struct Impl;

  private:
    explicit Context(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace gl
