#pragma once

#include <cstdint>
#include <vector>

#include "mapengine/annot/font/AnnotObject.h"

namespace vodiziva::engine::annotation {

// One line of a laid-out label text.
class FontLayoutParam : public AnnotObject {
  public:
    const uint16_t* text = nullptr;  // first unit, inside the result's text
    int length = 0;                  // bytes, 2 per unit
    double x = 0;                    // centring offset
    double y = 0;
    double width = 0;
    int units() const { return length / 2; }
};

// A label text broken into centred lines and measured, in pixels of the label image.
class FontLayoutResult : public AnnotObject {
  public:
    std::vector<uint16_t> text;  // 16-bit units with a closing 0
    std::vector<zedor::core::AutoPtr<FontLayoutParam>> lines;
    int width = 0;
    int height = 0;
    int extraSpace = 0;
};

}  // namespace vodiziva::engine::annotation
