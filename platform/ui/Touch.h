#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { kBegan, kMoved, kStationary, kEnded, kCancelled };

// One finger from the moment it goes down until it lifts.
struct Touch {
    uint64_t id = 0;
    TouchPhase phase = TouchPhase::kBegan;
    Point location;  // in the window
    Point previousLocation;
    double timestamp = 0;
    int tapCount = 1;
    View* view = nullptr;
    Window* window = nullptr;
    std::vector<GestureRecognizer*> recognizers;

    Point locationIn(const View* v) const;
    Point previousLocationIn(const View* v) const;
};

using Touches = std::vector<Touch*>;

// Receives touches and keyboard text; views and controllers are responders.
class Responder {
  public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }
    // By default touches travel up the responder chain.
    virtual void touchesBegan(const Touches& t) {
        if (auto* n = nextResponder()) n->touchesBegan(t);
    }
    virtual void touchesMoved(const Touches& t) {
        if (auto* n = nextResponder()) n->touchesMoved(t);
    }
    virtual void touchesEnded(const Touches& t) {
        if (auto* n = nextResponder()) n->touchesEnded(t);
    }
    virtual void touchesCancelled(const Touches& t) {
        if (auto* n = nextResponder()) n->touchesCancelled(t);
    }
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Keyboard input while first responder: text typed, and the delete key.
    virtual void insertText(const std::string&) {}
    virtual void deleteBackward() {}

    // The process's first responder, or null.
    static Responder* firstResponder();
};

}  // namespace ui
