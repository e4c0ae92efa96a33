#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace gfx {
class Image;
}

namespace ui {

class Window;

// Shows a window of the toolkit in a real desktop window through SDL2, at the screen's size
// in points × its scale. The mouse is one finger; dragged with the right button, or with Ctrl
// or Alt held, it is two fingers mirrored about the window's centre, so dragging pinches or
// twists. A wheel notch pinches about the pointer. Typed text goes to the first responder, and
// Escape closes a sheet laid over the screen, else presses the top screen's back button. The
// phone's on-screen keyboard takes no room (ui::Keyboard::setPhysical). Played sounds go to the
// sound card when there is one. Headless (no DISPLAY or WAYLAND_DISPLAY) it never opens.
class WindowHost {
  public:
    // Null, with the reason, when there is no desktop or SDL cannot open a window. A null
    // window means the key window at each repaint.
    static std::unique_ptr<WindowHost> open(Window* window = nullptr, std::string* error = nullptr);
    // What open() does, on a thread of its own, so that the desktop's set-up (its connection,
    // input method and session bus, the sound device) runs beside the caller's own launch work.
    // The window may show before the caller draws into it. Only take() touches the host's
    // process-wide state (the sound output), on the caller's thread; until then the caller
    // must not use SDL itself.
    class Opening {
      public:
        Opening() = default;
        // Waits for the window; null, with the reason, as open() returns it.
        std::unique_ptr<WindowHost> take(std::string* error = nullptr);

      private:
        friend class WindowHost;
        struct Opened {
            std::unique_ptr<WindowHost> host;
            std::string error;
        };
        std::future<Opened> result_;
    };
    static Opening openInBackground(Window* window = nullptr);
    static bool desktopAvailable();
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Handles waiting input, then repaints if anything changed; false once the window closed.
    bool pump();
    // The main loop and the window together, on the real clock, until the window closes.
    int run();
    // Any thread: run() is waiting for input or work with nothing due.
    bool asleep() const;

    // What the desktop window shows now, read back from its surface.
    std::shared_ptr<gfx::Image> readBack() const;
    uint64_t framesShown() const;
    // The part of the window the last frame shown was drawn anew in, in pixels.
    Rect lastRepaint() const;
    // The X11 window id, 0 on other desktops.
    uint64_t nativeWindowId() const;
    bool audioAvailable() const;

    struct Impl;

  private:
    struct ScreenSize {
        double scale = 1;
        Size points;
    };
    static ScreenSize screenSize(Window* window);
    static std::unique_ptr<WindowHost> create(Window* window, const ScreenSize& screen,
                                              std::string* error);
    // The process's input and output are this window's from now on (on the caller's thread):
    // typing comes from the desktop's keyboard and played sounds go to its sound device.
    void takeOver();
    void playSounds();
    explicit WindowHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
