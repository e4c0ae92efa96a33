#include "mapengine/framework/geometry/TextMarkLayer.h"

#include <cstring>

#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

TextMarkLayer::TextMarkLayer(const TextMark& mark, int level) {
    if (mark.hasAnchor(level)) std::memcpy(bytes, mark.getLayerBytes(level), 2);
}

int TextMarkLayer::getAnchor(int zone) const {
    if (!FW_CHECK(zone >= 0 && zone < 4, "zone >= 0 && zone < 4",
                  "framework/src/geometry/TextMarkLayer"))
        return -1;
    const unsigned char b = bytes[zone / 2];
    const int code = zone % 2 == 0 ? b >> 4 : b & 0x0F;
    return code == 15 ? -1 : code;
}

int TextMarkLayer::read(Stream& s) {
    unsigned char flag = 0;
    if (s.remaining() < 1 || !s.readByte(flag)) return 0;
    if (flag != 1) return 1;
    if (s.remaining() < 2) return 0;
    return s.readBytes(bytes, 2) == 2;
}

void TextMarkLayer::write(Stream& s) const {
    s.writeByte(1);
    s.writeBytes(bytes, 2);
}

int TextMark::loadBytes(const unsigned char* data, int length) {
    // Refused without a line: the caller knows which file the record came from.
    if (data == nullptr || length < 2) return 0;
    const int lo = data[0], hi = data[1];
    // The word buffer holds 19 levels: a wider span is as malformed as an inverted one.
    if (hi < lo || hi - lo > 18 || length < 2 * (hi - lo) + 4) return 0;
    minLevel = lo;
    maxLevel = hi;
    std::memcpy(words, data + 2, 2 * (hi - lo + 1));
    return 1;
}

}  // namespace VodizIva
