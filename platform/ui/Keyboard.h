#pragma once

#include "platform/ui/View.h"

namespace ui {

// The on-screen keyboard, simulated: text inputs show it when they start editing and hide it
// when they end. Showing posts ns::notify::kKeyboardWillShow and hiding kKeyboardWillHide,
// with "height" (216, or 0 beside a physical keyboard), "duration" and the frame ("x", "y",
// "width", "height" under "frame").
class Keyboard {
  public:
    // The phone's keyboard.
    static constexpr double kHeight = 216;
    static constexpr double kAnimationSeconds = 0.25;

    // A desktop window is typed into from the desktop's own keyboard: the one on screen then
    // takes no room, and screens keep their whole height for their content. Headless there is
    // none, and the phone's keyboard takes the bottom of the screen as on the phone.
    static void setPhysical(bool physical);
    static bool isPhysical();
    // kHeight, or 0 beside a physical keyboard.
    static double height();

    static bool isVisible();
    // In the screen's coordinates: the bottom height() points.
    static Rect frame();
    // The keyboard's own view while it shows (on the top-most window), where screens may add
    // their own keys; null when hidden. A new view each time it shows.
    static View* hostView();

    static void show();
    static void hide();
    // Hidden at once, without notifications (a fresh process in tests).
    static void reset();

    // While one text input hands editing to another the keyboard stays up: the one that
    // resigns does not hide it.
    struct Handover {
        Handover();
        ~Handover();
        static bool active();
    };
};

}  // namespace ui
