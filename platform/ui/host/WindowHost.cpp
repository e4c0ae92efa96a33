#include "platform/ui/host/WindowHost.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "platform/audio/Output.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/BackKey.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// A wheel notch is a pinch about the pointer: two fingers this far either side of it spread (or
// close) by this factor, about a third of a zoom level, over this long: a shorter one, its
// fingers moving so little, reads as a two-finger tap.
constexpr double kWheelSpreadPoints = 40;
constexpr double kWheelScalePerNotch = 1.25;
constexpr double kWheelPinchSeconds = 0.45;
// Fingers lifted and put down again at once read as one gesture: notches that wait for a pinch
// to end start theirs this long after.
constexpr double kWheelPinchGapSeconds = 0.15;
// While a layer animates the window is repainted at this pace: its run-loop items are only its
// start and its end, and a person sees it move between them.
constexpr double kFrameSeconds = 1.0 / 60;

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// Plays whole WAV files through one audio device, one sound at a time as the prompts come.
class SdlSound {
  public:
    // The player's own bound on a sound file: minutes of CD-quality stereo.
    static constexpr uint64_t kMostSoundBytes = 32u << 20;
    // False, with SDL's audio shut again, when there is no device: its driver would otherwise
    // keep a thread looking for one to be plugged in, every few seconds for as long as the
    // window stays open.
    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (openDevice()) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    bool openDevice() {
        if (SDL_GetNumAudioDevices(0) <= 0) return false;
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 2048;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) return false;
        spec_ = have;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    ~SdlSound() {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
    }
    void start(const void* player, const std::string& path, double from, float volume) {
        SDL_AudioSpec spec;
        Uint8* data = nullptr;
        Uint32 length = 0;
        // Read as the player read it: with a bound, and never waiting on a FIFO at the path.
        const ns::files::ReadResult file = ns::files::read(path, kMostSoundBytes);
        if (!file) {
            ns::Log::warning("ui: cannot play " + path + ": " + file.reason);
            return;
        }
        if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.bytes.data(), int(file.bytes.size())), 1, &spec,
                            &data, &length)) {
            ns::Log::warning("ui: cannot play " + path + ": " + SDL_GetError());
            return;
        }
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, spec_.format,
                              spec_.channels, spec_.freq) < 0) {
            SDL_FreeWAV(data);
            return;
        }
        std::vector<Uint8> buffer(size_t(length) * size_t(std::max(1, cvt.len_mult)));
        std::copy_n(data, length, buffer.begin());
        SDL_FreeWAV(data);
        cvt.buf = buffer.data();
        cvt.len = int(length);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return;
        const int frame = SDL_AUDIO_BITSIZE(spec_.format) / 8 * spec_.channels;
        size_t skip = size_t(from * spec_.freq) * size_t(frame);
        const size_t total = cvt.needed ? size_t(cvt.len_cvt) : size_t(length);
        skip = std::min(skip, total);
        // Volume applies to signed 16-bit output, the format asked for.
        if (volume < 1 && spec_.format == AUDIO_S16SYS) {
            auto* s = reinterpret_cast<int16_t*>(buffer.data() + skip);
            for (size_t i = 0; i < (total - skip) / 2; ++i) s[i] = int16_t(s[i] * volume);
        }
        SDL_ClearQueuedAudio(device_);
        SDL_QueueAudio(device_, buffer.data() + skip, Uint32(total - skip));
        current_ = player;
    }
    void stop(const void* player) {
        if (player != current_) return;
        SDL_ClearQueuedAudio(device_);
        current_ = nullptr;
    }

  private:
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    const void* current_ = nullptr;
};

}  // namespace

struct WindowHost::Impl {
    Window* fixed = nullptr;
    SDL_Window* sdl = nullptr;
    double scale = 1;
    Size points;
    bool closed = false;
    bool exposed = true;
    bool dragging = false;
    bool twoFingers = false;
    Point pointer;  // where the mouse was last seen, in points
    // Modifiers as of the event being handled: SDL's own state runs ahead to the last event
    // it has read, which may already have released the key.
    unsigned mods = KMOD_NONE;
    uint64_t frames = 0;
    // run()'s wait for input or work. `poked`: work came for the main loop since its last
    // turn began; `waiting`: the desktop's wait is about to start or under way, so a poke must
    // wake it with an event of `wakeEvent`; `asleep`: it waits with nothing due.
    Uint32 wakeEvent = 0;
    std::atomic<bool> poked{false};
    std::atomic<bool> waiting{false};
    std::atomic<bool> asleep{false};
    std::unique_ptr<SdlSound> sound;
    bool soundInstalled = false;  // the process's sound output goes to `sound`

    Window* target() const { return fixed ? fixed : Window::keyWindow(); }

    std::vector<Point> fingers(int px, int py) const {
        const Point p{px / scale, py / scale};
        if (!twoFingers) return {p};
        const Point c{points.width / 2, points.height / 2};
        return {p, {2 * c.x - p.x, 2 * c.y - p.y}};
    }

    void handle(const SDL_Event& e) {
        Window* w = target();
        const double now = ns::Clock::monotonic();
        switch (e.type) {
            case SDL_QUIT:
                closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) exposed = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) mods = SDL_GetModState();
                break;
            case SDL_MOUSEBUTTONDOWN:
                pointer = {e.button.x / scale, e.button.y / scale};
                if (!fingerButton(e.button.button) || !w || dragging || !pinch.empty()) break;
                dragging = true;
                dragButton = e.button.button;
                twoFingers =
                    e.button.button == SDL_BUTTON_RIGHT || (mods & (KMOD_CTRL | KMOD_ALT)) != 0;
                w->touch(TouchPhase::kBegan, fingers(e.button.x, e.button.y), now);
                break;
            case SDL_MOUSEMOTION:
                pointer = {e.motion.x / scale, e.motion.y / scale};
                if (dragging && w)
                    w->touch(TouchPhase::kMoved, fingers(e.motion.x, e.motion.y), now);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != dragButton || !dragging) break;
                dragging = false;
                if (w) w->touch(TouchPhase::kEnded, fingers(e.button.x, e.button.y), now);
                break;
            case SDL_MOUSEWHEEL:
                if (!w || dragging || e.wheel.y == 0) break;
                wheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                break;
            case SDL_TEXTINPUT:
                if (Responder* r = Responder::firstResponder()) r->insertText(e.text.text);
                break;
            case SDL_KEYUP:
                mods = e.key.keysym.mod;
                break;
            case SDL_KEYDOWN:
                mods = e.key.keysym.mod;
                if (Responder* r = Responder::firstResponder()) {
                    if (e.key.keysym.sym == SDLK_BACKSPACE) r->deleteBackward();
                    if (e.key.keysym.sym == SDLK_RETURN) r->insertText("\n");
                }
                if (e.key.keysym.sym == SDLK_ESCAPE && e.key.repeat == 0) pressBackKey();
                break;
            default:
                break;
        }
    }

    // Any thread. Of the pokes that come during one wait, the first ends it.
    void poke() {
        poked.store(true);
        if (!waiting.exchange(false)) return;
        SDL_Event e{};
        e.type = wakeEvent;
        SDL_PushEvent(&e);
    }

    // Sleeps until input, a poke, or `due` (the clock's monotonic time), whichever comes first.
    // A poke between the caller's turn and this wait is seen through `poked`, one during it
    // through `waiting`: the poker stores before it reads and so does this, so one of the two
    // always sees the other.
    void waitForWork(double due) {
        waiting.store(true);
        due = std::min(due, pinch.empty() ? ns::kForever : pinch.front().due);
        if (!poked.load()) {
            const bool forever = due >= ns::kForever;
            const double seconds = std::clamp(due - ns::Clock::monotonic(), 0.0, 3600.0);
            asleep.store(forever);
            SDL_WaitEventTimeout(nullptr, forever ? -1 : int(std::ceil(seconds * 1000)));
            asleep.store(false);
        }
        waiting.store(false);
    }

    // The left button is one finger, and two with Ctrl or Alt; the right button is always two.
    static bool fingerButton(uint8_t button) {
        return button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT;
    }
    uint8_t dragButton = SDL_BUTTON_LEFT;

    // A notch is a pinch of two fingers about the pointer: apart to zoom in (wheel up),
    // together to zoom out. Its touches go at their times as the host turns (pinchStep).
    struct PinchStep {
        TouchPhase phase;
        std::vector<Point> at;
        double due;
    };
    std::deque<PinchStep> pinch;
    // Notches that came while a pinch ran, in one direction: they pinch once it has ended, so a
    // quick roll of the wheel zooms as far as a slow one.
    int waitingNotches = 0;
    Point waitingAt;
    void wheel(int notches) {
        if (!pinch.empty()) {
            if ((waitingNotches > 0) != (notches > 0)) waitingNotches = 0;
            waitingNotches += notches;
            waitingAt = pointer;
            return;
        }
        startPinch(notches, pointer, ns::Clock::monotonic());
    }
    void startPinch(int notches, Point p, double start) {
        const double spread = std::pow(kWheelScalePerNotch, std::clamp(notches, -4, 4));
        const double from = kWheelSpreadPoints, to = kWheelSpreadPoints * spread;
        const auto pair = [p](double d) {
            return std::vector<Point>{{p.x - d, p.y}, {p.x + d, p.y}};
        };
        pinch.push_back({TouchPhase::kBegan, pair(from), start});
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i)
            pinch.push_back({TouchPhase::kMoved, pair(from + (to - from) * i / kSteps),
                             start + kWheelPinchSeconds * i / kSteps});
        pinch.push_back({TouchPhase::kEnded, pair(to), start + kWheelPinchSeconds});
    }
    void pinchStep() {
        const double now = ns::Clock::monotonic();
        while (!pinch.empty() && pinch.front().due <= now) {
            const PinchStep step = std::move(pinch.front());
            pinch.pop_front();
            if (Window* w = target()) w->touch(step.phase, step.at, now);
        }
        if (pinch.empty() && waitingNotches != 0 && !dragging) {
            const int notches = std::exchange(waitingNotches, 0);
            startPinch(notches, waitingAt, now + kWheelPinchGapSeconds);
        }
    }

    // Repaints what changed, into the picture the surface keeps from the last repaint.
    void repaint(const Window::Damage& damage) {
        Window* w = target();
        SDL_Surface* surface = SDL_GetWindowSurface(sdl);
        if (!w || !surface) return;
        // Cairo's premultiplied ARGB32 is SDL's ARGB8888, and the desktop drops the alpha: the
        // window draws straight into the surface's memory when it has that layout, with no
        // picture of its own to allocate and convert every frame.
        const Uint32 format = surface->format->format;
        if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888)
            return repaintConverted(*w, surface);
        const int width = std::min(int(std::ceil(w->bounds().width * scale)), surface->w);
        const int height = std::min(int(std::ceil(w->bounds().height * scale)), surface->h);
        if (width <= 0 || height <= 0) return;
        SDL_LockSurface(surface);
        const std::vector<Window::PixelRect> drawn = w->repaint(
            damage, static_cast<uint8_t*>(surface->pixels), width, height, surface->pitch, scale);
        SDL_UnlockSurface(surface);
        if (drawn.empty()) return;
        std::vector<SDL_Rect> rects;
        for (const Window::PixelRect& r : drawn) rects.push_back({r.x, r.y, r.width, r.height});
        SDL_UpdateWindowSurfaceRects(sdl, rects.data(), int(rects.size()));
        noteShown(rects);
    }

    void repaintConverted(Window& w, SDL_Surface* surface) {
        auto image = w.snapshot(scale);
        if (!image || image->pixelWidth() == 0) return;
        const int width = std::min(image->pixelWidth(), surface->w);
        const int height = std::min(image->pixelHeight(), surface->h);
        SDL_LockSurface(surface);
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, image->data(), image->stride(),
                          surface->format->format, surface->pixels, surface->pitch);
        SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(sdl);
        noteShown({{0, 0, width, height}});
    }

    SDL_Rect lastRepaint{};
    void noteShown(const std::vector<SDL_Rect>& rects) {
        lastRepaint = rects.front();
        for (const SDL_Rect& r : rects) SDL_UnionRect(&lastRepaint, &r, &lastRepaint);
        ++frames;
    }
};

bool WindowHost::desktopAvailable() {
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

std::unique_ptr<WindowHost> WindowHost::open(Window* window, std::string* error) {
    auto host = create(window, screenSize(window), error);
    if (host) host->takeOver();
    return host;
}

WindowHost::Opening WindowHost::openInBackground(Window* window) {
    Opening opening;
    // The screen is read here: the caller goes on changing its own state meanwhile.
    opening.result_ = std::async(std::launch::async, [window, screen = screenSize(window)] {
        Opening::Opened opened;
        opened.host = create(window, screen, &opened.error);
        return opened;
    });
    return opening;
}

std::unique_ptr<WindowHost> WindowHost::Opening::take(std::string* error) {
    if (!result_.valid()) {
        if (error) *error = "the window was never opened";
        return nullptr;
    }
    Opened opened = result_.get();
    if (!opened.host) {
        if (error) *error = opened.error;
        return nullptr;
    }
    opened.host->takeOver();
    return std::move(opened.host);
}

void WindowHost::takeOver() {
    // Typing comes from the desktop's keyboard: the phone's takes no room in the window.
    Keyboard::setPhysical(true);
    playSounds();
}

void WindowHost::playSounds() {
    SdlSound* s = impl_->sound.get();
    if (!s) return;
    impl_->soundInstalled = true;
    audio::setOutputSink({[s](const void* p, const std::string& path, double from, float volume) {
                              s->start(p, path, from, volume);
                          },
                          [s](const void* p) { s->stop(p); }});
}

WindowHost::ScreenSize WindowHost::screenSize(Window* window) {
    ScreenSize size{Screen::main().scale(), Screen::main().bounds().size()};
    if (window) size.points = window->bounds().size();
    return size;
}

std::unique_ptr<WindowHost> WindowHost::create(Window* window, const ScreenSize& screen,
                                               std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<WindowHost> {
        if (error) *error = why;
        return nullptr;
    };
    if (!desktopAvailable()) return fail("no desktop: DISPLAY and WAYLAND_DISPLAY are unset");
    // Pixels are copied into the window's own surface: no GL on the desktop side, which keeps
    // the host working on plain X servers and away from the engine's own GL context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("SDL: ") + SDL_GetError());
    auto impl = std::make_unique<Impl>();
    impl->fixed = window;
    impl->scale = screen.scale;
    impl->points = screen.points;
    const int w = int(std::lround(impl->points.width * impl->scale));
    const int h = int(std::lround(impl->points.height * impl->scale));
    impl->sdl = SDL_CreateWindow("Zuvo", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                 SDL_WINDOW_SHOWN);
    if (!impl->sdl) {
        std::string why = std::string("SDL: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }
    SDL_StartTextInput();
    // Its own event type where SDL has one left; SDL's first user type, ignored as well, if not.
    impl->wakeEvent = SDL_RegisterEvents(1);
    if (impl->wakeEvent == Uint32(-1)) impl->wakeEvent = SDL_USEREVENT;
    // The window's pixels are memory shared with the display server, given page by page at the
    // first write to each: they are written once here, on the thread that opens the window and
    // beside the caller's own launch when it opens in the background, not by the first repaint.
    if (SDL_Surface* surface = SDL_GetWindowSurface(impl->sdl)) {
        SDL_LockSurface(surface);
        std::memset(surface->pixels, 0, size_t(surface->pitch) * size_t(surface->h));
        SDL_UnlockSurface(surface);
    }
    auto sound = std::make_unique<SdlSound>();
    if (sound->open()) {
        impl->sound = std::move(sound);
    } else {
        ns::Log::info("ui: no sound card, sounds are only timed");
    }
    return std::unique_ptr<WindowHost>(new WindowHost(std::move(impl)));
}

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WindowHost::~WindowHost() {
    Keyboard::setPhysical(false);
    if (impl_->soundInstalled) audio::setOutputSink({});
    const bool hadSound = impl_->sound != nullptr;  // else shut when no device was found
    impl_->sound.reset();
    SDL_StopTextInput();
    SDL_DestroyWindow(impl_->sdl);
    if (hadSound) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user shuts SDL down whole, which also closes its session-bus connection.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool WindowHost::pump() {
    SDL_Event e;
    while (!impl_->closed && SDL_PollEvent(&e)) impl_->handle(e);
    if (impl_->closed) return false;
    impl_->pinchStep();
    Window* w = impl_->target();
    if (!w) return true;
    Window::Damage damage = w->takeDamage();
    if (std::exchange(impl_->exposed, false)) damage.whole = true;
    if (!damage.empty()) impl_->repaint(damage);
    return true;
}

int WindowHost::run() {
    ns::RunLoop& loop = ns::RunLoop::main();
    // Work posted from other threads wakes the desktop's wait: an idle window sleeps until
    // input, its next timer or, while a layer animates, its next frame.
    loop.setWaker([impl = impl_.get()] { impl->poke(); });
    struct Unhook {
        ns::RunLoop& loop;
        ~Unhook() { loop.setWaker({}); }
    } unhook{loop};
    for (;;) {
        impl_->poked.store(false);
        loop.runOnce();
        if (!pump()) return 0;
        const double frame =
            Layer::runningAnimations() > 0 ? ns::Clock::monotonic() + kFrameSeconds : ns::kForever;
        impl_->waitForWork(std::min(loop.nextDue(), frame));
    }
}

bool WindowHost::asleep() const {
    return impl_->asleep.load();
}

std::shared_ptr<gfx::Image> WindowHost::readBack() const {
    SDL_Surface* surface = SDL_GetWindowSurface(impl_->sdl);
    if (!surface) return nullptr;
    std::vector<uint8_t> px(size_t(surface->w) * surface->h * 4);
    SDL_LockSurface(surface);
    SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                      surface->pitch, SDL_PIXELFORMAT_ARGB8888, px.data(), surface->w * 4);
    SDL_UnlockSurface(surface);
    // Whatever the desktop keeps, the picture on screen is opaque.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return gfx::Image::fromPixels(std::move(px), surface->w, surface->h, impl_->scale);
}

uint64_t WindowHost::framesShown() const {
    return impl_->frames;
}

Rect WindowHost::lastRepaint() const {
    const SDL_Rect& r = impl_->lastRepaint;
    return {double(r.x), double(r.y), double(r.w), double(r.h)};
}

uint64_t WindowHost::nativeWindowId() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(impl_->sdl, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return uint64_t(info.info.x11.window);
#endif
    return 0;
}

bool WindowHost::audioAvailable() const {
    return impl_->sound != nullptr;
}

}  // namespace ui
