#pragma once

#include "mapengine/data/style/Symbolizer.h"

namespace VodizIva {

class LabelCreator {
  public:
    enum Kind { POINT = 1, ERECT = 2, ROTATE = 3 };
    virtual ~LabelCreator() = default;

    // Kind byte, common part, then the kind's own record.
    virtual int write(Stream& s) const;
    virtual int read(Stream& s);
    virtual int getCreatorType() const = 0;
    virtual int writeObject(Stream& s) const = 0;
    virtual int readObject(Stream& s) = 0;
    virtual bool isUseAnimate() const { return useAnimate; }
    virtual const std::string& getBox() const { return box; }
    virtual const std::string& getImage() const { return image.bytes; }

    int readCommon(Stream& s);

    std::string box;
    bool useAnimate = false;
    ImageBlock image;
};

class LabelCreatorPoint : public LabelCreator {
  public:
    int getCreatorType() const override { return POINT; }
    int writeObject(Stream& s) const override;
    int readObject(Stream& s) override;

    bool flags[3] = {false, false, false};
    float numbers[5] = {0, 0, 0, 0, 0};
    std::string text1;
    bool flag4 = false;
    std::string text2;
};

class LabelCreatorErect : public LabelCreator {
  public:
    int getCreatorType() const override { return ERECT; }
    int writeObject(Stream& s) const override;
    int readObject(Stream& s) override;

    bool wholeBlock = false;
    float number = 0;
    float labelMargin = 0;
    float repeatDistance = 0;
    float startOffset = 0;
    std::string text1;
    bool flag = false;
    std::string text2;
};

class LabelCreatorRotate : public LabelCreator {
  public:
    int getCreatorType() const override { return ROTATE; }
    int writeObject(Stream& s) const override;
    int readObject(Stream& s) override;

    float number = 0;
    float labelMargin = 0;
    float repeatDistance = 0;
    float startOffset = 0;
    std::string text1;
    std::string layoutMode;
    bool flag = false;
    std::string fixedText;
};

class TextDecoration {
  public:
    enum Kind { COVER_POINT = 1, BOX = 2, SHIELD = 3 };
    virtual ~TextDecoration() = default;
    virtual int write(Stream& s) const;
    virtual int read(Stream& s);
    virtual int getDecorType() const = 0;
    virtual int writeObject(Stream& s) const = 0;
    virtual int readObject(Stream& s) = 0;

    std::string placement;
};

class TextDecorationCoverPoint : public TextDecoration {
  public:
    int getDecorType() const override { return COVER_POINT; }
    int writeObject(Stream& s) const override;
    int readObject(Stream& s) override;

    float number1 = 0;
    float number2 = 0;
    ImageBlock image;
};

class TextDecorationBox : public TextDecoration {
  public:
    int getDecorType() const override { return BOX; }
    int writeObject(Stream& s) const override;
    int readObject(Stream& s) override;

    int int1 = 0;
    int int2 = 0;
    float numbers[4] = {0, 0, 0, 0};
};

class TextDecorationShield : public TextDecoration {
  public:
    int getDecorType() const override { return SHIELD; }
    int writeObject(Stream& s) const override;
    int readObject(Stream& s) override;

    bool flag = false;
    ImageBlock image;
};

class LabelCreatorFactory {
  public:
    static LabelCreator* createInstance(int kind);
};

class TextDecorationFactory {
  public:
    static TextDecoration* createInstance(int kind);
};

class LabelSymbolizer : public Symbolizer {
  public:
    ~LabelSymbolizer() override;
    int getType() const override { return LABEL; }
    int writeObject(Stream& s) const override;
    // Reads once: a symbolizer that already holds a text effect or creator refuses (0).
    int readObject(Stream& s) override;

    TextEffect* getTextEffect() const { return textEffect; }
    LabelCreator* getLabelCreator() const { return labelCreator; }
    const std::vector<TextDecoration*>& getTextDecorations() const { return textDecorations; }

    TextEffect* textEffect = nullptr;
    LabelCreator* labelCreator = nullptr;
    std::vector<TextDecoration*> textDecorations;
};

}  // namespace VodizIva
