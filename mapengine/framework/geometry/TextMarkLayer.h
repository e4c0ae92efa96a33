#pragma once

namespace VodizIva {

class Stream;
class TextMark;

// Anchor codes of one feature at one level: a 4-bit code per rotation zone, 15 for none.
class TextMarkLayer {
  public:
    TextMarkLayer() = default;
    TextMarkLayer(const TextMark& mark, int level);

    // -1 for "no anchor"; a zone outside 0..3 is a programming error and also answers -1.
    int getAnchor(int zone) const;
    // Flag byte, then the two bytes when the flag is 1. Returns 0 on a short record.
    int read(Stream& s);
    void write(Stream& s) const;
    TextMarkLayer* clone() const { return new TextMarkLayer(*this); }

    unsigned char bytes[2] = {0xFF, 0xFF};
};

// minLevel, maxLevel and one two-byte anchor word per level.
class TextMark {
  public:
    // Accepts the body when maxLevel >= minLevel and the words fit in `length`.
    int loadBytes(const unsigned char* data, int length);
    bool hasAnchor(int level) const { return minLevel <= level && level <= maxLevel; }
    const unsigned char* getLayerBytes(int level) const { return &words[2 * (level - minLevel)]; }

    int minLevel = 0;
    int maxLevel = -1;
    unsigned char words[2 * 19] = {};
};

}  // namespace VodizIva
