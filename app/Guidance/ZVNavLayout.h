#pragma once

// What the guidance screen's layouts read of the device: the status bar's orientation and the
// screen's short and long sides.

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

inline bool ZVNavIsLandscape() {
    const int o = ui::Application::shared().statusBarOrientation();
    return o == 3 || o == 4;
}

// {short side, long side}.
inline ui::Size ZVNavScreenSides() {
    const ui::Rect b = ui::Screen::main().bounds();
    return {std::min(b.width, b.height), std::max(b.width, b.height)};
}
