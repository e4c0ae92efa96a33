// Arbitrary text to the coordinate-string decoders and the text helpers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "naviengine/src/NaviUtils.h"

using namespace norvi::map::naviengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto a = QMDecodeCoordinates(text);
    const auto b = QMDecodeCoordinatesOfRoadNetwork(text);
    // Neither decoder may make more points than there are character pairs.
    if (a.size() > size / 2 + 1 || b.size() > size / 2 + 1) __builtin_trap();
    std::string copy = text;
    const std::string from = size > 0 ? text.substr(0, 1) : "*";
    findAllReplace(copy, from, from + from);
    findReplace(copy, from, "");
    split(text, size > 0 ? text[0] : ',');
    return 0;
}
