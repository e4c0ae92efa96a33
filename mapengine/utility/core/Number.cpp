#include "mapengine/utility/core/Number.h"

#include <cmath>
#include <sstream>

namespace zedor::core {

namespace {
template <class V>
String streamed(V value, bool fixed) {
    std::ostringstream out;
    if (fixed) out << std::fixed;
    out << value;
    return String(out.str());
}

template <class V>
V parsed(const String& text) {
    std::stringstream in;
    in << text;
    V value = 0;
    in >> value;
    return in.fail() ? 0 : value;
}
}  // namespace

String Integer::toString() const {
    return streamed(value_, false);
}
int Integer::parse(const String& text) {
    return parsed<int>(text);
}

String Long::toString() const {
    return streamed(value_, false);
}

String Float::toString() const {
    return streamed(value_, true);
}

String Double::toString() const {
    return streamed(value_, true);
}
double Double::parse(const String& text) {
    return parsed<double>(text);
}
bool Double::isNan(double value) {
    return std::isnan(value);
}

String operator+(const String& text, int value) {
    return String(text + Integer(value).toString());
}
String operator+(const String& text, long long value) {
    return String(text + Long(value).toString());
}
String operator+(const String& text, float value) {
    return String(text + Float(value).toString());
}
String operator+(const String& text, double value) {
    return String(text + Double(value).toString());
}

}  // namespace zedor::core
