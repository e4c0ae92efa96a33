#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ui {

namespace {
Responder* gFirst = nullptr;
}

Point Touch::locationIn(const View* v) const {
    return v ? v->convertPointFrom(location, nullptr) : location;
}

Point Touch::previousLocationIn(const View* v) const {
    return v ? v->convertPointFrom(previousLocation, nullptr) : previousLocation;
}

Responder* Responder::firstResponder() {
    return gFirst;
}

bool Responder::isFirstResponder() const {
    return gFirst == this;
}

bool Responder::becomeFirstResponder() {
    if (gFirst == this) return true;
    if (!canBecomeFirstResponder()) return false;
    if (gFirst && !gFirst->resignFirstResponder()) return false;
    gFirst = this;
    return true;
}

bool Responder::resignFirstResponder() {
    if (gFirst == this) gFirst = nullptr;
    return true;
}

}  // namespace ui
