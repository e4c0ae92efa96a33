#pragma once

// The desktop's Escape key, which stands for the top screen's back button (the window host
// sends it; tests press it the same way).
namespace ui {

// What covers the screen answers first, by its own close button; then a panel of the top
// screen's own is taken down; else the top screen's back button is pressed. False when there is
// none.
bool pressBackKey();

}  // namespace ui
