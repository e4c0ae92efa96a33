#pragma once

// A short word at the bottom of the top-most window that goes by itself: what the desktop says
// where the phone would show another application (a sent message, the store opened).
#include <string>

namespace ui {

inline constexpr double kNoticeSeconds = 2.5;
void showNotice(const std::string& text);

}  // namespace ui
