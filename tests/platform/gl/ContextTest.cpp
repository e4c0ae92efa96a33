// The headless GLES 1.1 context: clear, textured quads from the engine's upload formats,
// readback, resize, and a context living on the thread that draws.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gl/Context.h"

namespace gl {
namespace {

using gfx::Argb;
using gfx::Bitmap;
using gfx::PixelFormat;

bool close(Argb a, Argb b, int tol) {
    for (int shift : {24, 16, 8, 0}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tol) return false;
    }
    return true;
}

class GlContextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        context_ = Context::create(64, 64, &error);
        ASSERT_TRUE(context_) << error;
        ASSERT_TRUE(context_->makeCurrent());
    }
    Argb pixel(int x, int y) {
        Bitmap frame;
        EXPECT_TRUE(context_->readPixels(frame));
        return frame.getColor(x, y);
    }
    std::unique_ptr<Context> context_;
};

TEST_F(GlContextTest, ClearsToAColourAndReadsItBack) {
    EXPECT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).find("1.1"),
              std::string::npos);
    // The engine's clear colour.
    glClearColor(0.949f, 0.9373f, 0.9137f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    context_->present();
    EXPECT_EQ(context_->frameCount(), 1u);
    Bitmap frame;
    ASSERT_TRUE(context_->readPixels(frame));
    EXPECT_EQ(frame.width(), 64);
    EXPECT_EQ(frame.height(), 64);
    EXPECT_TRUE(close(frame.getColor(0, 0), 0xFFF2EFE9, 1)) << std::hex << frame.getColor(0, 0);
    EXPECT_TRUE(close(frame.getColor(63, 63), 0xFFF2EFE9, 1));
}

// Blocks of 2x2 texels: red, green / blue, and a half-transparent grey where the format has
// alpha (opaque yellow in 565).
Bitmap blocks(PixelFormat f) {
    Bitmap b;
    b.allocPixels(f, 4, 4);
    gfx::Canvas c(b);
    const Argb last = f == PixelFormat::kRGB565 ? 0xFFFFFF00 : 0x80FFFFFF;
    const Argb colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, last};
    for (int i = 0; i < 4; ++i) {
        c.save();
        c.clipRect(gfx::Rect::xywh(float(i % 2) * 2, float(i / 2) * 2, 2, 2));
        c.clear(colors[i]);
        c.restore();
    }
    return b;
}

// The upload the engine does for each bitmap format.
void upload(const Bitmap& b) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    switch (b.format()) {
        case PixelFormat::kRGB565:
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, b.width(), b.height(), 0, GL_RGB,
                         GL_UNSIGNED_SHORT_5_6_5, b.pixels());
            break;
        case PixelFormat::kARGB4444:
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, b.width(), b.height(), 0, GL_RGBA,
                         GL_UNSIGNED_SHORT_4_4_4_4, b.pixels());
            break;
        case PixelFormat::kARGB8888:
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, b.width(), b.height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, b.pixels());
            break;
        default:
            FAIL() << "no upload for this format";
    }
}

class GlUploadTest : public GlContextTest, public ::testing::WithParamInterface<PixelFormat> {};

TEST_P(GlUploadTest, TexturedQuadShowsTheSourcePixels) {
    const Bitmap texture = blocks(GetParam());
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    upload(texture);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied, as the engine draws tiles
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    // Texture row 0 at the top of the frame.
    const GLfloat vertices[] = {-1, 1, -1, -1, 1, 1, 1, -1};
    const GLfloat texCoords[] = {0, 0, 0, 1, 1, 0, 1, 1};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    context_->present();

    Bitmap frame;
    ASSERT_TRUE(context_->readPixels(frame));
    const struct {
        int fx, fy, tx, ty;
    } points[] = {{16, 16, 1, 1}, {48, 16, 2, 1}, {16, 48, 1, 2}, {48, 48, 2, 2}};
    for (const auto& p : points) {
        // What the source holds there, composited over the blue clear colour.
        const Argb src = texture.getColor(p.tx, p.ty);
        const unsigned a = gfx::alphaOf(src);
        auto over = [a](unsigned s, unsigned d) { return (s * a + d * (255 - a) + 127) / 255; };
        const Argb expected = gfx::argb(255, over(gfx::redOf(src), 0), over(gfx::greenOf(src), 0),
                                        over(gfx::blueOf(src), 255));
        EXPECT_TRUE(close(frame.getColor(p.fx, p.fy), expected, 3))
            << "at (" << p.fx << ", " << p.fy << ") expected " << std::hex << expected << " got "
            << frame.getColor(p.fx, p.fy);
    }
    glDeleteTextures(1, &name);
}

INSTANTIATE_TEST_SUITE_P(Formats, GlUploadTest,
                         ::testing::Values(PixelFormat::kRGB565, PixelFormat::kARGB4444,
                                           PixelFormat::kARGB8888),
                         [](const auto& info) {
                             switch (info.param) {
                                 case PixelFormat::kRGB565:
                                     return std::string("RGB565");
                                 case PixelFormat::kARGB4444:
                                     return std::string("ARGB4444");
                                 default:
                                     return std::string("ARGB8888");
                             }
                         });

// The fixed-function state the engine sets each frame, and a sub-image update into an
// existing texture, as the tile texture managers reuse names.
TEST_F(GlContextTest, EngineStateCallsAndSubImageUpdatesWork) {
    glShadeModel(GL_FLAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat ambient[] = {0.52f, 0.52f, 0.52f, 0.8f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 36.0f);
    glEnable(GL_RESCALE_NORMAL);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    upload(blocks(PixelFormat::kRGB565));
    Bitmap green;
    green.allocPixels(PixelFormat::kRGB565, 4, 4);
    green.eraseColor(0xFF00FF00);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, green.pixels());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    const GLfloat vertices[] = {-1, 1, -1, -1, 1, 1, 1, -1};
    const GLfloat texCoords[] = {0, 0, 0, 1, 1, 0, 1, 1};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_TRUE(close(pixel(8, 8), 0xFF00FF00, 1)) << std::hex << pixel(8, 8);
    glDeleteTextures(1, &name);
}

TEST_F(GlContextTest, ResizeRebuildsTheFramebufferAtTheNewSize) {
    ASSERT_TRUE(context_->resize(40, 24));
    EXPECT_EQ(context_->width(), 40);
    EXPECT_EQ(context_->height(), 24);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Bitmap frame;
    ASSERT_TRUE(context_->readPixels(frame));
    EXPECT_EQ(frame.width(), 40);
    EXPECT_EQ(frame.height(), 24);
    EXPECT_TRUE(close(frame.getColor(39, 23), 0xFFFF0000, 1));
    EXPECT_FALSE(context_->resize(0, 10));
    EXPECT_EQ(context_->width(), 40);
}

TEST_F(GlContextTest, WritesTheFrameAsPng) {
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto path = std::filesystem::temp_directory_path() /
                      ("gl_frame_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(context_->writePng(path.string()));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    Bitmap decoded;
    ASSERT_TRUE(gfx::decodePng(bytes.data(), bytes.size(), decoded));
    EXPECT_EQ(decoded.width(), 64);
    EXPECT_TRUE(close(decoded.getColor(10, 10), 0xFF00FF00, 1));
}

TEST(GlContext, LivesOnTheThreadThatDraws) {
    Argb seen = 0;
    std::string error;
    std::thread drawer([&] {
        auto context = Context::create(16, 16, &error);
        if (!context || !context->makeCurrent()) return;
        glClearColor(1, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Bitmap frame;
        if (context->readPixels(frame)) seen = frame.getColor(8, 8);
    });
    drawer.join();
    EXPECT_TRUE(close(seen, 0xFFFFFF00, 1)) << error << " " << std::hex << seen;
}

TEST(GlContext, DrawsThroughAPbufferToo) {
    std::string error;
    auto context = Context::create(8, 8, &error, Context::Surface::kPbuffer);
    ASSERT_TRUE(context) << error;
    ASSERT_TRUE(context->makeCurrent());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Bitmap frame;
    ASSERT_TRUE(context->readPixels(frame));
    EXPECT_EQ(frame.width(), 8);
    EXPECT_TRUE(close(frame.getColor(4, 4), 0xFF0000FF, 1));
}

TEST(GlContext, RefusesBadSizes) {
    std::string error;
    EXPECT_EQ(Context::create(0, 10, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Context::create(10, 100000), nullptr);
}

}  // namespace
}  // namespace gl
