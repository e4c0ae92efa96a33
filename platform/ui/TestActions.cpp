#include "platform/ui/TestActions.h"

#include "platform/gfx/Font.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace ui::test {

bool tap(View& view) {
    Window* window = view.window();
    if (!window) return false;
    const Point at = view.convertPointTo(view.bounds().center(), window);
    window->touch(TouchPhase::kBegan, {at}, ns::Clock::monotonic());
    window->touch(TouchPhase::kEnded, {at}, ns::Clock::monotonic());
    return true;
}

void type(const std::string& text) {
    // One key at a time, as a keyboard sends them; invalid bytes are dropped.
    for (char32_t c : gfx::decodeUtf8Lenient(text)) {
        Responder* r = Responder::firstResponder();
        if (!r) return;
        std::string utf8;
        ns::text::appendUtf8(utf8, c);
        r->insertText(utf8);
    }
}

void pressReturn() {
    if (Responder* r = Responder::firstResponder()) r->insertText("\n");
}

void pressDelete(int times) {
    for (int i = 0; i < times; ++i) {
        if (Responder* r = Responder::firstResponder()) r->deleteBackward();
    }
}

bool tapClear(TextField& field) {
    if (!field.clearButtonShown()) return false;
    if (!field.window()) {
        field.clear();
        return true;
    }
    const Point at = field.convertPointTo(field.clearButtonRectForBounds(field.bounds()).center(),
                                          field.window());
    field.window()->touch(TouchPhase::kBegan, {at}, ns::Clock::monotonic());
    field.window()->touch(TouchPhase::kEnded, {at}, ns::Clock::monotonic());
    return true;
}

}  // namespace ui::test
