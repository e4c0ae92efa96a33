#pragma once

#include <string>

namespace ui {

class View;
class TextField;

// What a person does with a finger and the keyboard, for tests and the demo.
namespace test {
// A finger down and up at the view's centre through its window (so recognisers, hit testing
// and controls all take part), at the clock's time. False when the view is in no window.
bool tap(View& view);
// Each character typed in turn into the first responder ("\n" presses return).
void type(const std::string& text);
// The return key of the keyboard on the first responder.
void pressReturn();
// The delete key, `times` times.
void pressDelete(int times = 1);
// The field's clear button; false when it does not show.
bool tapClear(TextField& field);
}  // namespace test

}  // namespace ui
