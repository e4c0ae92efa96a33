#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VodizIva {

class Stream;

// Style records are read from files and replies: every reader checks counts against the bytes
// left and answers 0 on a short or malformed record, so a broken style is a missing style.

// One stroke of a line or outline.
class LineCascade {
  public:
    virtual ~LineCascade() = default;
    virtual int write(Stream& s) const;
    virtual int read(Stream& s);

    unsigned char join = 0;
    unsigned char cap = 0;
    uint32_t color = 0;
    float width = 0;
    std::string joinName;
    std::string capName;
    std::vector<float> dashes;
};

// The font of a label style.
class TextEffect {
  public:
    virtual int write(Stream& s) const;
    virtual int read(Stream& s);
    virtual ~TextEffect() = default;

    const std::string& getFontFamily() const { return fontFamily; }
    const std::string& getFontStyle() const { return fontStyle; }
    float getFontSize() const { return fontSize; }
    float getHaloRadius() const { return haloRadius; }
    uint32_t getFontColor() const { return fontColor; }
    uint32_t getHaloColor() const { return haloColor; }

    bool flag1 = false;
    bool flag2 = false;
    std::string fontFamily;
    std::string fontStyle;
    float fontSize = 0;
    float haloRadius = 0;
    uint32_t fontColor = 0;
    uint32_t haloColor = 0;
};

// int32 length n; when n > 0, two int32 numbers and n bytes of encoded image.
struct ImageBlock {
    int number1 = 0;
    int number2 = 0;
    std::string bytes;

    int read(Stream& s);
    void write(Stream& s) const;
};

class Symbolizer {
  public:
    enum Type { POINT = 1, LINE = 2, REGION = 3, LABEL = 4 };

    Symbolizer() = default;
    Symbolizer(const Symbolizer&) = delete;
    Symbolizer& operator=(const Symbolizer&) = delete;

    // The type byte, then the type's record.
    virtual int write(Stream& s) const;
    virtual int read(Stream& s);
    virtual ~Symbolizer() = default;
    virtual int getType() const = 0;
    virtual int writeObject(Stream& s) const = 0;
    virtual int readObject(Stream& s) = 0;

    // Null for an unknown type byte or a record that does not read whole.
    static Symbolizer* readStatic(Stream& s);

    std::string name;
    int index = 0;
    float labelWeight = 0;
};

class PointSymbolizer : public Symbolizer {
  public:
    int getType() const override { return POINT; }
    int writeObject(Stream& s) const override;
    int readObject(Stream& s) override;

    int number1 = 0;
    int number2 = 0;
    ImageBlock image;
};

class LineSymbolizer : public Symbolizer {
  public:
    ~LineSymbolizer() override;
    int getType() const override { return LINE; }
    int writeObject(Stream& s) const override;
    int readObject(Stream& s) override;

    std::vector<LineCascade*> cascades;
};

class RegionSymbolizer : public Symbolizer {
  public:
    ~RegionSymbolizer() override;
    int getType() const override { return REGION; }
    int writeObject(Stream& s) const override;
    int readObject(Stream& s) override;

    uint32_t fillColor = 0;
    std::vector<LineCascade*> cascades;
};

class SymbolizerFactory {
  public:
    static Symbolizer* createInstance(int type);
};

// One style entry of a layer.
class StyleInfo {
  public:
    virtual int write(Stream& s) const;
    virtual int read(Stream& s);
    virtual ~StyleInfo() = default;

    std::string styleName;
    std::string styleKind;
    int number1 = 0;
    int number2 = 0;
    unsigned char minLevel = 0;
    unsigned char maxLevel = 0;
};

// The styles of one layer code, with its draw index.
class StyleLayer {
  public:
    virtual int write(Stream& s) const;
    virtual int read(Stream& s);
    virtual ~StyleLayer() = default;

    int getIndex() const { return index; }
    std::string getLayerCode() const { return layerCode; }
    double getLabelWeight() const { return labelWeight; }
    // kind 0 geometry, 1 label, 2 arrow; null when no entry fits the level.
    const StyleInfo* chooseEntry(int level, int kind) const;

    int index = 0;
    std::string layerCode;
    std::string secondText;
    float labelWeight = 0;
    std::vector<StyleInfo> entries;
};

// Reads a length or count and checks that `minBytesEach` bytes per item are still there.
bool readCount(Stream& s, int& count, unsigned minBytesEach);

}  // namespace VodizIva
