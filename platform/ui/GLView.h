#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace gl {
class Context;
}

namespace ui {

// A view whose pixels come from an OpenGL ES context of its size in pixels (the map engine's
// frame). Each present() reads the frame back, so snapshots and the window host show it at the
// view's place like any other view.
class GLView : public View {
  public:
    explicit GLView(const Rect& frame);
    ~GLView() override;

    // The context, made on first use at the view's size × its scale; null when GL is missing
    // (the reason is logged).
    gl::Context* context();
    // Makes the context current on the calling thread (the main thread draws).
    bool makeCurrent();
    // Ends a frame: counts it and keeps its pixels for drawing.
    bool present();
    const std::shared_ptr<gfx::Image>& lastFrame() const { return frame_; }

    void layoutSubviews() override;
    void draw(gfx::Context& ctx) override;

  private:
    std::unique_ptr<gl::Context> context_;
    std::shared_ptr<gfx::Image> frame_;
    bool failed_ = false;
};

}  // namespace ui
