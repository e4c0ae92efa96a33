#include "mapengine/data/style/LabelSymbolizer.h"

#include "mapengine/data/style/StyleIO.h"
#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

using namespace styleio;

int LabelCreator::write(Stream& s) const {
    s.writeByte(static_cast<unsigned char>(getCreatorType()));
    s.writeStringUTF8(box);
    writeFlag(s, useAnimate);
    image.write(s);
    return writeObject(s);
}

int LabelCreator::read(Stream&) {
    return 0;
}

int LabelCreator::readCommon(Stream& s) {
    return readText(s, box) && readFlag(s, useAnimate) && image.read(s);
}

int LabelCreatorPoint::writeObject(Stream& s) const {
    for (bool f : flags) writeFlag(s, f);
    for (float n : numbers) s.writeFloat(n);
    s.writeStringUTF8(text1);
    writeFlag(s, flag4);
    s.writeStringUTF8(text2);
    return 1;
}

int LabelCreatorPoint::readObject(Stream& s) {
    for (bool& f : flags)
        if (!readFlag(s, f)) return 0;
    for (float& n : numbers)
        if (!s.readFloat(n)) return 0;
    return readText(s, text1) && readFlag(s, flag4) && readText(s, text2);
}

int LabelCreatorErect::writeObject(Stream& s) const {
    writeFlag(s, wholeBlock);
    s.writeFloat(number);
    s.writeFloat(labelMargin);
    s.writeFloat(repeatDistance);
    s.writeFloat(startOffset);
    s.writeStringUTF8(text1);
    writeFlag(s, flag);
    s.writeStringUTF8(text2);
    return 1;
}

int LabelCreatorErect::readObject(Stream& s) {
    return readFlag(s, wholeBlock) && s.readFloat(number) && s.readFloat(labelMargin) &&
           s.readFloat(repeatDistance) && s.readFloat(startOffset) && readText(s, text1) &&
           readFlag(s, flag) && readText(s, text2);
}

int LabelCreatorRotate::writeObject(Stream& s) const {
    s.writeFloat(number);
    s.writeFloat(labelMargin);
    s.writeFloat(repeatDistance);
    s.writeFloat(startOffset);
    s.writeStringUTF8(text1);
    s.writeStringUTF8(layoutMode);
    writeFlag(s, flag);
    s.writeStringUTF8(fixedText);
    return 1;
}

int LabelCreatorRotate::readObject(Stream& s) {
    return s.readFloat(number) && s.readFloat(labelMargin) && s.readFloat(repeatDistance) &&
           s.readFloat(startOffset) && readText(s, text1) && readText(s, layoutMode) &&
           readFlag(s, flag) && readText(s, fixedText);
}

int TextDecoration::write(Stream& s) const {
    s.writeByte(static_cast<unsigned char>(getDecorType()));
    return writeObject(s);
}

int TextDecoration::read(Stream&) {
    return 0;
}

int TextDecorationCoverPoint::writeObject(Stream& s) const {
    s.writeStringUTF8(placement);
    s.writeFloat(number1);
    s.writeFloat(number2);
    image.write(s);
    return 1;
}

int TextDecorationCoverPoint::readObject(Stream& s) {
    return readText(s, placement) && s.readFloat(number1) && s.readFloat(number2) && image.read(s);
}

int TextDecorationBox::writeObject(Stream& s) const {
    s.writeInt(int1);
    s.writeInt(int2);
    for (float n : numbers) s.writeFloat(n);
    s.writeStringUTF8(placement);
    return 1;
}

int TextDecorationBox::readObject(Stream& s) {
    if (!s.readInt(int1) || !s.readInt(int2)) return 0;
    for (float& n : numbers)
        if (!s.readFloat(n)) return 0;
    return readText(s, placement);
}

int TextDecorationShield::writeObject(Stream& s) const {
    writeFlag(s, flag);
    s.writeStringUTF8(placement);
    image.write(s);
    return 1;
}

int TextDecorationShield::readObject(Stream& s) {
    return readFlag(s, flag) && readText(s, placement) && image.read(s);
}

LabelCreator* LabelCreatorFactory::createInstance(int kind) {
    switch (kind) {
        case LabelCreator::POINT:
            return new LabelCreatorPoint();
        case LabelCreator::ERECT:
            return new LabelCreatorErect();
        case LabelCreator::ROTATE:
            return new LabelCreatorRotate();
        default:
            return nullptr;
    }
}

TextDecoration* TextDecorationFactory::createInstance(int kind) {
    switch (kind) {
        case TextDecoration::COVER_POINT:
            return new TextDecorationCoverPoint();
        case TextDecoration::BOX:
            return new TextDecorationBox();
        case TextDecoration::SHIELD:
            return new TextDecorationShield();
        default:
            return nullptr;
    }
}

LabelSymbolizer::~LabelSymbolizer() {
    delete textEffect;
    delete labelCreator;
    for (TextDecoration* d : textDecorations) delete d;
}

int LabelSymbolizer::writeObject(Stream& s) const {
    writeFlag(s, textEffect != nullptr);
    if (textEffect != nullptr) textEffect->write(s);
    writeFlag(s, labelCreator != nullptr);
    if (labelCreator != nullptr) labelCreator->write(s);
    s.writeInt(static_cast<int>(textDecorations.size()));
    for (const TextDecoration* d : textDecorations) d->write(s);
    return 1;
}

int LabelSymbolizer::readObject(Stream& s) {
    if (textEffect != nullptr || labelCreator != nullptr) return 0;
    bool present = false;
    if (!readFlag(s, present)) return 0;
    if (present) {
        textEffect = new TextEffect();
        if (!textEffect->read(s)) return 0;
    }
    if (!readFlag(s, present)) return 0;
    if (present) {
        unsigned char kind = 0;
        if (!readU8(s, kind)) return 0;
        // An unknown kind leaves the rest of the record unreadable: the whole style is refused.
        labelCreator = LabelCreatorFactory::createInstance(kind);
        if (labelCreator == nullptr || !labelCreator->readCommon(s) || !labelCreator->readObject(s))
            return 0;
    }
    int count = 0;
    if (!readCount(s, count, 1)) return 0;
    for (int i = 0; i < count; ++i) {
        unsigned char kind = 0;
        if (!readU8(s, kind)) return 0;
        TextDecoration* d = TextDecorationFactory::createInstance(kind);
        if (d == nullptr) return 0;
        textDecorations.push_back(d);
        if (!d->readObject(s)) return 0;
    }
    return 1;
}

}  // namespace VodizIva
