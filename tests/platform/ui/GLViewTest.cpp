// A GL view's frames: read back when wanted, each frame's picture its own however many follow.
#include <GLES/gl.h>

#include <functional>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Image.h"
#include "platform/gl/Context.h"
#include "platform/ui/GLView.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

class GLViewTest : public testing::UiTest {
  protected:
    // Clears the view's frame to an opaque colour and presents it.
    static bool presentColour(GLView& view, float r, float g, float b) {
        return paint(view, r, g, b) && view.present();
    }
    // Clears the whole of the view's frame to an opaque colour, not presenting it.
    static bool paint(GLView& view, float r, float g, float b) {
        if (!view.makeCurrent()) return false;
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return true;
    }
    // Whether every pixel of `frame` is the colour `expected` gives for it (x, y from the top).
    static bool shows(const gfx::Image& frame, const std::function<gfx::Argb(int, int)>& expected) {
        for (int y = 0; y < frame.pixelHeight(); ++y)
            for (int x = 0; x < frame.pixelWidth(); ++x)
                if (frame.pixel(x, y) != expected(x, y)) return false;
        return true;
    }
    // Whether `frame` holds, pixel for pixel, what the view's framebuffer holds now.
    static bool showsTheFramebuffer(GLView& view, const gfx::Image& frame) {
        gfx::Bitmap whole;
        if (!view.makeCurrent() || !view.context()->readPixels(whole)) return false;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (whole.getColor(x, y) != frame.pixel(x, y)) return false;
        return true;
    }
};

TEST_F(GLViewTest, EachFrameKeepsItsPixelsWhileLaterFramesAreRead) {
    GLView view({0, 0, 10, 6});
    EXPECT_EQ(view.lastFrame(), nullptr);
    ASSERT_TRUE(presentColour(view, 1, 0, 0));
    const auto red = view.lastFrame();
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->pixelWidth(), 20);
    EXPECT_EQ(red->pixelHeight(), 12);
    EXPECT_EQ(red->pixel(3, 3), gfx::Argb(0xFFFF0000));

    // Frames nobody looked at are never read; the one wanted is the last presented.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(presentColour(view, 0, 1, 0));
        ASSERT_TRUE(presentColour(view, 0, 0, 1));
        const auto blue = view.lastFrame();
        ASSERT_NE(blue, red);
        EXPECT_EQ(blue->pixel(19, 11), gfx::Argb(0xFF0000FF));
    }
    EXPECT_EQ(red->pixel(3, 3), gfx::Argb(0xFFFF0000)) << "a held frame was drawn over";

    // The frame drawn before a resize is the one shown until the next.
    ASSERT_TRUE(presentColour(view, 0, 1, 0));
    view.setFrame({0, 0, 4, 4});
    view.layoutSubviews();
    EXPECT_EQ(view.lastFrame()->pixelWidth(), 20);
    EXPECT_EQ(view.lastFrame()->pixel(0, 0), gfx::Argb(0xFF00FF00));
    ASSERT_TRUE(presentColour(view, 1, 1, 1));
    EXPECT_EQ(view.lastFrame()->pixelWidth(), 8);
    EXPECT_EQ(view.lastFrame()->pixel(7, 7), gfx::Argb(0xFFFFFFFF));
}

TEST_F(GLViewTest, AFrameChangedInARectangleDamagesTheWindowOnlyThere) {
    Window window({0, 0, 320, 568});
    auto holder = std::make_shared<View>(Rect{10, 100, 300, 300});
    auto view = std::make_shared<GLView>(Rect{10, 20, 100, 50});  // 200 x 100 pixels
    holder->addSubview(view);
    window.addSubview(holder);
    ASSERT_TRUE(presentColour(*view, 1, 0, 0));
    EXPECT_TRUE(window.takeDamage().whole);

    // Pixels 20-40 across and rows 10-30 from the bottom are points 10-20 across and 35-45
    // down the view, a pixel more each way: in the window, 29.5 across and 154.5 down.
    ASSERT_TRUE(view->present({20, 10, 40, 30}));
    Window::Damage damage = window.takeDamage();
    EXPECT_FALSE(damage.whole);
    EXPECT_EQ(damage.rects, (std::vector<Rect>{{29.5, 154.5, 11, 11}}));

    // Frames add up until the window takes them; one with nothing changed adds nothing.
    ASSERT_TRUE(view->present({0, 0, 2, 2}));
    ASSERT_TRUE(view->present({20, 10, 20, 30}));
    ASSERT_TRUE(view->present({198, 98, 200, 100}));
    damage = window.takeDamage();
    EXPECT_EQ(damage.rects, (std::vector<Rect>{{19.5, 168.5, 2, 2}, {118.5, 119.5, 2, 2}}));
    EXPECT_TRUE(window.takeDamage().empty());

    // A change elsewhere in the window is a change anywhere.
    ASSERT_TRUE(view->present({20, 10, 40, 30}));
    holder->setAlpha(0.5);
    EXPECT_TRUE(window.takeDamage().whole);
}

// The framebuffer is painted over whole each time while the frame says only a rectangle changed:
// the paint shows in the frame kept only where the frame said, so only that much was read.
TEST_F(GLViewTest, AFrameChangedInARectangleIsReadOnlyThere) {
    using R = GLView::PixelRect;
    constexpr gfx::Argb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
    GLView view({0, 0, 10, 6});  // 20 x 12 pixels
    // Whether the picture's pixel (x, y from the top) lies in `r`, rows from the bottom.
    const auto in = [](const R& r, int x, int y) {
        return x >= r.left && x < r.right && 11 - y >= r.bottom && 11 - y < r.top;
    };
    ASSERT_TRUE(presentColour(view, 1, 0, 0));
    ASSERT_NE(view.lastFrame(), nullptr);
    const uint8_t* memory = view.lastFrame()->data();

    // Into the last frame's own memory when nothing else holds it.
    const R square{4, 2, 10, 8};
    ASSERT_TRUE(paint(view, 0, 1, 0));
    ASSERT_TRUE(view.present(square));
    ASSERT_NE(view.lastFrame(), nullptr);
    EXPECT_EQ(view.lastFrame()->data(), memory);
    EXPECT_TRUE(shows(*view.lastFrame(), [&](int x, int y) {
        return in(square, x, y) ? kGreen : kRed;
    })) << "read outside the rectangle";

    // A frame someone holds keeps its pixels; the next is its copy with two unread changes read.
    const auto held = view.lastFrame();
    const R corner{12, 0, 14, 3}, other{0, 10, 2, 12};
    ASSERT_TRUE(paint(view, 0, 0, 1));
    ASSERT_TRUE(view.present(corner));
    ASSERT_TRUE(view.present(other));
    const auto next = view.lastFrame();
    ASSERT_NE(next, held);
    EXPECT_EQ(next->pixel(12, 11), kBlue);
    EXPECT_EQ(next->pixel(0, 0), kBlue);
    // Right of both changes, and below and above them: never read.
    for (int y = 0; y < 12; ++y)
        for (int x = 14; x < 20; ++x) EXPECT_EQ(next->pixel(x, y), kRed) << x << "," << y;
    EXPECT_TRUE(shows(*held, [&](int x, int y) { return in(square, x, y) ? kGreen : kRed; }))
        << "a held frame was read into";

    // Nothing changed, nothing read; a frame that does not say what changed is read whole.
    ASSERT_TRUE(paint(view, 1, 1, 1));
    ASSERT_TRUE(view.present({3, 3, 3, 3}));
    EXPECT_EQ(view.lastFrame(), next);
    EXPECT_EQ(next->pixel(19, 0), kRed);
    ASSERT_TRUE(presentColour(view, 0, 0, 0));
    EXPECT_NE(view.lastFrame(), next);
    EXPECT_TRUE(showsTheFramebuffer(view, *view.lastFrame()));
}

TEST_F(GLViewTest, ReadingAFrameLeavesAnotherViewsContextCurrent) {
    GLView a({0, 0, 4, 4}), b({0, 0, 4, 4});
    ASSERT_TRUE(presentColour(a, 1, 0, 0));
    ASSERT_TRUE(b.makeCurrent());
    glClearColor(0, 0, 1, 1);
    ASSERT_NE(a.lastFrame(), nullptr);
    EXPECT_EQ(a.lastFrame()->pixel(1, 1), gfx::Argb(0xFFFF0000));
    // b's context is current again: its clear goes into b, not a.
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(b.present());
    EXPECT_EQ(b.lastFrame()->pixel(1, 1), gfx::Argb(0xFF0000FF));
    ASSERT_TRUE(presentColour(a, 0, 1, 0));
    EXPECT_EQ(a.lastFrame()->pixel(1, 1), gfx::Argb(0xFF00FF00));
}

TEST_F(GLViewTest, RowsComeTopFirstWithEachColourInItsPlace) {
    // An odd number of rows, so one row in the middle stays where it is.
    for (const double height : {3.5, 4.0}) {
        GLView view({0, 0, 3, height});
        ASSERT_TRUE(view.makeCurrent());
        const int rows = int(height * 2);
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // GL counts rows from the bottom: its row 0 is the picture's last.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 6, 1);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(0, rows - 1, 2, 1);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        ASSERT_TRUE(view.present());
        const auto frame = view.lastFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->pixelHeight(), rows);
        EXPECT_EQ(frame->pixel(5, rows - 1), gfx::Argb(0xFFFF0000)) << rows;
        EXPECT_EQ(frame->pixel(1, 0), gfx::Argb(0xFF0000FF)) << rows;
        EXPECT_EQ(frame->pixel(2, 0), gfx::Argb(0xFF336699)) << rows;
        EXPECT_EQ(frame->pixel(3, rows / 2), gfx::Argb(0xFF336699)) << rows;
    }
}

}  // namespace
}  // namespace ui
