// A GL view's frames: read back when wanted, each frame's picture its own however many follow.
#include <GLES/gl.h>

#include "platform/gfx/Image.h"
#include "platform/gl/Context.h"
#include "platform/ui/GLView.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

class GLViewTest : public testing::UiTest {
  protected:
    // Clears the view's frame to an opaque colour and presents it.
    static bool presentColour(GLView& view, float r, float g, float b) {
        if (!view.makeCurrent()) return false;
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return view.present();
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

}  // namespace
}  // namespace ui
