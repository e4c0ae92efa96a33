#include "platform/gl/Context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/PixelPack.h"

namespace gl {

namespace {

// Largest framebuffer side we ask llvmpipe for.
constexpr int kMaxSide = 8192;

struct FboProcs {
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus = nullptr;

    bool load() {
        auto get = [](const char* name) { return eglGetProcAddress(name); };
        genFramebuffers =
            reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(get("glGenFramebuffersOES"));
        deleteFramebuffers =
            reinterpret_cast<PFNGLDELETEFRAMEBUFFERSOESPROC>(get("glDeleteFramebuffersOES"));
        bindFramebuffer =
            reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(get("glBindFramebufferOES"));
        genRenderbuffers =
            reinterpret_cast<PFNGLGENRENDERBUFFERSOESPROC>(get("glGenRenderbuffersOES"));
        deleteRenderbuffers =
            reinterpret_cast<PFNGLDELETERENDERBUFFERSOESPROC>(get("glDeleteRenderbuffersOES"));
        bindRenderbuffer =
            reinterpret_cast<PFNGLBINDRENDERBUFFEROESPROC>(get("glBindRenderbufferOES"));
        renderbufferStorage =
            reinterpret_cast<PFNGLRENDERBUFFERSTORAGEOESPROC>(get("glRenderbufferStorageOES"));
        framebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>(
            get("glFramebufferRenderbufferOES"));
        checkFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(
            get("glCheckFramebufferStatusOES"));
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers &&
               deleteRenderbuffers && bindRenderbuffer && renderbufferStorage &&
               framebufferRenderbuffer && checkFramebufferStatus;
    }
};

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// The surfaceless Mesa display when the client offers it, else the default display.
EGLDisplay openDisplay() {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(client, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay d =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) {
                return d;
            }
        }
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    return EGL_NO_DISPLAY;
}

// The driver opens its device and library files as it sets up, and says only that it failed
// (its own warning names the cause, if it prints one): a process at its limit of open files is
// the usual cause, and the one a user can mend.
std::string shortOfFiles() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    return errno == EMFILE || errno == ENFILE ? std::string(": ") + std::strerror(errno)
                                              : std::string();
}

}  // namespace

struct Context::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;  // a 1x1 pbuffer when surfaceless contexts are missing
    FboProcs fbo;
    GLuint framebuffer = 0, colorBuffer = 0, depthBuffer = 0;
    int width = 0, height = 0;
    uint64_t frames = 0;

    ~Impl() {
        if (display == EGL_NO_DISPLAY) return;
        if (context != EGL_NO_CONTEXT && eglMakeCurrent(display, surface, surface, context) &&
            framebuffer) {
            fbo.deleteFramebuffers(1, &framebuffer);
            GLuint rb[2] = {colorBuffer, depthBuffer};
            fbo.deleteRenderbuffers(2, rb);
        }
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        // The display is shared by every context of the process and stays initialised.
    }

    bool buildFramebuffer(int w, int h, std::string* error) {
        GLuint fb = 0, rb[2] = {0, 0};
        fbo.genFramebuffers(1, &fb);
        fbo.genRenderbuffers(2, rb);
        fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, rb[0]);
        fbo.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, w, h);
        fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, rb[1]);
        fbo.renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, w, h);
        fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, fb);
        fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES,
                                    GL_RENDERBUFFER_OES, rb[0]);
        fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES,
                                    GL_RENDERBUFFER_OES, rb[1]);
        const GLenum status = fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
        if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
            fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
            fbo.deleteFramebuffers(1, &fb);
            fbo.deleteRenderbuffers(2, rb);
            if (error) *error = "framebuffer incomplete: " + std::to_string(status);
            return false;
        }
        if (framebuffer) {
            fbo.deleteFramebuffers(1, &framebuffer);
            GLuint old[2] = {colorBuffer, depthBuffer};
            fbo.deleteRenderbuffers(2, old);
        }
        framebuffer = fb;
        colorBuffer = rb[0];
        depthBuffer = rb[1];
        width = w;
        height = h;
        glViewport(0, 0, w, h);
        return true;
    }
};

Context::Context(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Context::~Context() = default;

std::unique_ptr<Context> Context::create(int width, int height, std::string* error,
                                         Surface surface) {
    auto fail = [error](const std::string& why) -> std::unique_ptr<Context> {
        if (error)
            *error = "gl: " + why + " (EGL error 0x" +
                     [] {
                         char b[16];
                         std::snprintf(b, sizeof b, "%x", eglGetError());
                         return std::string(b);
                     }() +
                     ")" + shortOfFiles();
        return nullptr;
    };
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return fail("bad framebuffer size");
    }
    // EGL display set-up is not safe to race from several threads at once.
    static std::mutex setupMutex;
    std::lock_guard lock(setupMutex);
    auto impl = std::make_unique<Impl>();
    impl->display = openDisplay();
    if (impl->display == EGL_NO_DISPLAY) return fail("no EGL display");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("no OpenGL ES API");

    const bool noSurface =
        surface == Surface::kAuto &&
        hasExtension(eglQueryString(impl->display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES_BIT,
                                    EGL_SURFACE_TYPE,
                                    noSurface ? 0 : EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    16,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(impl->display, configAttribs, &config, 1, &count) || count < 1) {
        return fail("no RGBA8 config with depth for OpenGL ES 1");
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    impl->context = eglCreateContext(impl->display, config, EGL_NO_CONTEXT, contextAttribs);
    if (impl->context == EGL_NO_CONTEXT) return fail("cannot create an OpenGL ES 1.1 context");
    if (!noSurface) {
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        impl->surface = eglCreatePbufferSurface(impl->display, config, pbufferAttribs);
        if (impl->surface == EGL_NO_SURFACE) return fail("cannot create a pbuffer");
    }
    if (!eglMakeCurrent(impl->display, impl->surface, impl->surface, impl->context)) {
        return fail("cannot make the context current");
    }
    if (!impl->fbo.load()) return fail("no OES framebuffer objects");
    std::string why;
    if (!impl->buildFramebuffer(width, height, &why)) return fail(why);
    return std::unique_ptr<Context>(new Context(std::move(impl)));
}

bool Context::makeCurrent() {
    if (!eglMakeCurrent(impl_->display, impl_->surface, impl_->surface, impl_->context)) {
        return false;
    }
    impl_->fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, impl_->framebuffer);
    return true;
}

void Context::doneCurrent() {
    eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool Context::resize(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (width == impl_->width && height == impl_->height) return true;
    return impl_->buildFramebuffer(width, height, nullptr);
}

unsigned Context::framebufferStatus() const {
    return impl_->fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
}

int Context::width() const {
    return impl_->width;
}
int Context::height() const {
    return impl_->height;
}

namespace {
std::atomic<uint64_t> presented{0};

// GL's RGBA pixels of columns [x, x + w) and rows [y, y + h), rows from the bottom, packed.
bool readRgba(int x, int y, int w, int h, void* to) {
    // Errors left over from the frame's own calls are not the read's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, to);
    return glGetError() == GL_NO_ERROR;
}
}  // namespace

void Context::present() {
    glFinish();
    ++impl_->frames;
    presented.fetch_add(1, std::memory_order_relaxed);
}

uint64_t Context::framesPresented() {
    return presented.load(std::memory_order_relaxed);
}

uint64_t Context::frameCount() const {
    return impl_->frames;
}

bool Context::readPixels(gfx::Bitmap& out) {
    const int w = impl_->width, h = impl_->height;
    if (!out.allocPixels(gfx::PixelFormat::kARGB8888, w, h)) return false;
    std::vector<uint8_t> flipped(size_t(w) * h * 4);
    if (!readRgba(0, 0, w, h, flipped.data())) {
        out.reset();
        return false;
    }
    // GL's row 0 is the bottom one.
    for (int y = 0; y < h; ++y) {
        std::memcpy(out.row(y), &flipped[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
    }
    return true;
}

bool Context::readImagePixels(uint8_t* out) {
    const int w = impl_->width, h = impl_->height;
    const size_t line = size_t(w) * 4;
    if (!readRgba(0, 0, w, h, out)) return false;
    // GL's row 0 is the bottom one: rows trade places from both ends inwards, red and blue
    // swapped on the way. One row of scratch, not a frame.
    static thread_local std::vector<uint8_t> row;
    row.resize(line);
    for (int top = 0, bottom = h - 1; top <= bottom; ++top, --bottom) {
        uint8_t* a = out + size_t(top) * line;
        uint8_t* b = out + size_t(bottom) * line;
        std::memcpy(row.data(), a, line);
        gfx::detail::swapRedBlue(a, b, size_t(w));
        if (a != b) gfx::detail::swapRedBlue(b, row.data(), size_t(w));
    }
    return true;
}

bool Context::readImagePixels(uint8_t* frame, int left, int bottom, int right, int top) {
    const int w = impl_->width, h = impl_->height;
    left = std::clamp(left, 0, w), right = std::clamp(right, left, w);
    bottom = std::clamp(bottom, 0, h), top = std::clamp(top, bottom, h);
    const int rw = right - left, rh = top - bottom;
    if (rw == 0 || rh == 0) return true;
    static thread_local std::vector<uint8_t> part;
    part.resize(size_t(rw) * size_t(rh) * 4);
    if (!readRgba(left, bottom, rw, rh, part.data())) return false;
    for (int r = 0; r < rh; ++r) {
        uint8_t* to = frame + (size_t(h - 1 - (bottom + r)) * size_t(w) + size_t(left)) * 4;
        gfx::detail::swapRedBlue(to, &part[size_t(r) * size_t(rw) * 4], size_t(rw));
    }
    return true;
}

Context::CurrentGuard::CurrentGuard(Context& context)
    : display_(eglGetCurrentDisplay()),
      draw_(eglGetCurrentSurface(EGL_DRAW)),
      read_(eglGetCurrentSurface(EGL_READ)),
      context_(eglGetCurrentContext()) {
    ok_ = context.makeCurrent();
}

Context::CurrentGuard::~CurrentGuard() {
    // Another context's framebuffer binding is its own state and was not touched.
    if (context_ != EGL_NO_CONTEXT && eglGetCurrentContext() != context_)
        eglMakeCurrent(display_, draw_, read_, context_);
}

bool Context::writePng(const std::string& path) {
    gfx::Bitmap frame;
    return readPixels(frame) && gfx::writePng(frame, path);
}

}  // namespace gl
