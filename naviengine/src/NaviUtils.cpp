#include "naviengine/src/NaviUtils.h"

#include <cstdint>

namespace norvi::map::naviengine {

std::string ConvertDistance(int d) {
    if (d >= 1000) {
        const int km = d / 1000;
        std::string text = ConvertToString<int>(km);
        if (d - 1000 * km >= 500) text += ".5";
        return text + "公里";
    }
    int shown = d;
    if (d >= 200) {
        shown = d / 100 * 100;
    } else if (d >= 100) {
        shown = d / 50 * 50;
    } else if (d >= 20) {
        shown = d / 10 * 10;
    }
    return ConvertToString<int>(shown) + "米";
}

void findReplace(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

void findAllReplace(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    size_t at = text.find(from);
    while (at != std::string::npos) {
        text.replace(at, from.size(), to);
        at = text.find(from, at + to.size());
    }
}

std::vector<std::string>& split(const std::string& text, char sep, std::vector<std::string>& out) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t next = text.find(sep, pos);
        if (next == std::string::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, next - pos));
        pos = next + 1;
    }
    return out;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    split(text, sep, out);
    return out;
}

namespace {

// One zigzag integer in 5-bit groups; the end of the text ends it. With `escapes`, a backslash
// is its own group and swallows the character after it.
int32_t DecodeInt(const std::string& text, size_t& i, bool escapes) {
    uint32_t value = 0;
    int shift = 0;
    int v = 0;
    do {
        if (i >= text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        v = static_cast<int>(c) - 63;
        if (shift < 32) value |= static_cast<uint32_t>(v & 31) << shift;
        shift += 5;
        if (escapes && c == '\\' && i < text.size()) ++i;
    } while (v > 31);
    const int32_t sv = static_cast<int32_t>(value);
    return (sv >> 1) ^ -(sv & 1);
}

}  // namespace

std::vector<_Point_t> QMDecodeCoordinates(const std::string& text) {
    std::vector<_Point_t> out;
    double x = 0, y = 0;
    size_t i = 0;
    while (i < text.size()) {
        const int32_t dx = DecodeInt(text, i, false);
        if (i >= text.size()) break;  // an x without its y is no point
        const int32_t dy = DecodeInt(text, i, false);
        x += dx;
        y += dy;
        out.push_back({x, y});
    }
    return out;
}

std::vector<_Point_t> QMDecodeCoordinatesOfRoadNetwork(const std::string& text) {
    std::vector<_Point_t> out;
    uint32_t x = 0, y = 0;  // 32-bit sums that wrap instead of overflowing
    size_t i = 0;
    while (i < text.size()) {
        const int32_t dx = DecodeInt(text, i, true);
        if (i >= text.size()) break;
        const int32_t dy = DecodeInt(text, i, true);
        x += static_cast<uint32_t>(dx);
        y += static_cast<uint32_t>(dy);
        out.push_back({static_cast<double>(static_cast<int32_t>(x)),
                       static_cast<double>(static_cast<int32_t>(y))});
    }
    return out;
}

}  // namespace norvi::map::naviengine
