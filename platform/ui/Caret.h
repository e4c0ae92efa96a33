#pragma once

// Where typing goes shows while a text field or a text view edits: a steady bar after the text.
// It does not blink, so that a screen at rest draws nothing new.
#include "platform/gfx/Color.h"

namespace ui {

inline constexpr double kCaretWidth = 2;
inline constexpr gfx::Color kCaretColor = gfx::Color::hex(0x007AFF);

}  // namespace ui
