#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace gl {
class Context;
}

namespace ui {

// A view whose pixels come from an OpenGL ES context of its size in pixels (the map engine's
// frame). The last frame presented is read back when it is first wanted (a snapshot, the
// window host's repaint, lastFrame()), so frames nobody looks at cost no read-back, and
// snapshots and the window host show it at the view's place like any other view.
class GLView : public View {
  public:
    explicit GLView(const Rect& frame);
    ~GLView() override;

    // The context, made on first use at the view's size × its scale; null when GL is missing
    // (the reason is logged).
    gl::Context* context();
    // Whether the context was made: a view never drawn has none, and nothing of GL to release.
    bool hasContext() const { return context_ != nullptr; }
    // Whether making the context failed: the view will never draw, and nothing it would draw
    // is under way.
    bool contextFailed() const { return failed_; }
    // Where a failed context is reported, once a view: the host (a desktop program) words it
    // for its own user. Unset, it is logged as an error. Main thread.
    using FailureReporter = std::function<void(const std::string& why)>;
    static void setFailureReporter(FailureReporter report);
    // Makes the context current on the calling thread (the main thread draws).
    bool makeCurrent();
    // Ends a frame: counts it; its pixels are read back when first wanted.
    bool present();
    // Ends a frame that changed only `changed`, in the framebuffer's pixels as GL counts them
    // (rows from the bottom): the window repaints only that much of the view, and only that
    // much is read back from GL when every frame since the last read said what it changed.
    struct PixelRect {
        int left = 0, bottom = 0, right = 0, top = 0;
    };
    bool present(const PixelRect& changed);
    // The last frame presented, null before the first or when it could not be read.
    const std::shared_ptr<gfx::Image>& lastFrame() const;

    void layoutSubviews() override;
    void draw(gfx::Context& ctx) override;

  private:
    void readBack() const;
    // Memory for the next frame read: for a `partial` read, the last frame's own when nothing
    // else holds it (`inPlace`), else a free buffer; null when there is no memory.
    std::shared_ptr<uint8_t> frameMemory(bool partial, bool& inPlace) const;

    std::unique_ptr<gl::Context> context_;
    mutable std::shared_ptr<gfx::Image> frame_;
    mutable bool pending_ = false;  // a frame presented and not read back yet
    // What the frames presented since the last read changed: all of it, or `changed_`.
    mutable bool wholeChanged_ = true;
    mutable PixelRect changed_;
    // Pixel memory for frames, reused once no image holds it any more.
    mutable std::vector<std::shared_ptr<uint8_t>> buffers_;
    mutable size_t bufferSize_ = 0;
    bool failed_ = false;
};

}  // namespace ui
