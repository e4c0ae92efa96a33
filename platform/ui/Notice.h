#pragma once

// A short word at the bottom of the top-most window that goes by itself: what the desktop says
// where the phone would show another application (a sent message, the store opened).
#include <string>

namespace ui {

inline constexpr double kNoticeSeconds = 2.5;
// Gone after `seconds`: a word read at a glance goes sooner than one to read and copy.
void showNotice(const std::string& text, double seconds = kNoticeSeconds);

}  // namespace ui
