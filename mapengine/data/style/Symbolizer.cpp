#include "mapengine/data/style/Symbolizer.h"

#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/data/style/StyleIO.h"
#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

bool readCount(Stream& s, int& count, unsigned minBytesEach) {
    count = 0;
    if (!s.readInt(count) || count < 0) return false;
    return minBytesEach == 0 ? count <= (1 << 20)
                             : static_cast<unsigned>(count) <= s.remaining() / minBytesEach;
}

namespace styleio {

bool readText(Stream& s, std::string& out) {
    return s.readStringUTF8(out) != 0;
}

bool readFlag(Stream& s, bool& out) {
    unsigned char b = 0;
    if (s.remaining() < 1 || !s.readByte(b)) return false;
    out = b == 1;
    return true;
}

bool readU8(Stream& s, unsigned char& out) {
    return s.remaining() >= 1 && s.readByte(out);
}

bool readColor(Stream& s, uint32_t& out) {
    int v = 0;
    if (!s.readInt(v)) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

void writeFlag(Stream& s, bool v) {
    s.writeByte(v ? 1 : 0);
}

}  // namespace styleio

using namespace styleio;

int ImageBlock::read(Stream& s) {
    int n = 0;
    bytes.clear();
    number1 = number2 = 0;
    if (!s.readInt(n)) return 0;
    if (n <= 0) return 1;
    if (!s.readInt(number1) || !s.readInt(number2)) return 0;
    if (static_cast<unsigned>(n) > s.remaining()) return 0;
    bytes.resize(n);
    return s.readBytes(bytes.data(), n) == static_cast<unsigned>(n);
}

void ImageBlock::write(Stream& s) const {
    s.writeInt(static_cast<int>(bytes.size()));
    if (bytes.empty()) return;
    s.writeInt(number1);
    s.writeInt(number2);
    s.writeBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
}

int LineCascade::write(Stream& s) const {
    s.writeInt(static_cast<int>(color));
    s.writeFloat(width);
    s.writeStringUTF8(joinName);
    s.writeStringUTF8(capName);
    s.writeInt(static_cast<int>(dashes.size()));
    for (float d : dashes) s.writeFloat(d);
    return 1;
}

int LineCascade::read(Stream& s) {
    int count = 0;
    if (!readColor(s, color) || !s.readFloat(width) || !readText(s, joinName) ||
        !readText(s, capName) || !readCount(s, count, 4))
        return 0;
    dashes.assign(count, 0.0f);
    for (float& d : dashes)
        if (!s.readFloat(d)) return 0;
    join = joinName == "bevel" ? 1 : joinName == "miter" ? 2 : joinName == "round" ? 3 : 0;
    cap = capName == "butt" ? 1 : capName == "round" ? 2 : capName == "square" ? 3 : 0;
    return 1;
}

int TextEffect::write(Stream& s) const {
    writeFlag(s, flag1);
    writeFlag(s, flag2);
    s.writeStringUTF8(fontFamily);
    s.writeStringUTF8(fontStyle);
    s.writeFloat(fontSize);
    s.writeFloat(haloRadius);
    s.writeInt(static_cast<int>(fontColor));
    s.writeInt(static_cast<int>(haloColor));
    return 1;
}

int TextEffect::read(Stream& s) {
    return readFlag(s, flag1) && readFlag(s, flag2) && readText(s, fontFamily) &&
           readText(s, fontStyle) && s.readFloat(fontSize) && s.readFloat(haloRadius) &&
           readColor(s, fontColor) && readColor(s, haloColor);
}

int Symbolizer::write(Stream& s) const {
    s.writeByte(static_cast<unsigned char>(getType()));
    return writeObject(s);
}

int Symbolizer::read(Stream&) {
    return 0;
}

Symbolizer* Symbolizer::readStatic(Stream& s) {
    unsigned char type = 0;
    if (!readU8(s, type)) return nullptr;
    Symbolizer* sym = SymbolizerFactory::createInstance(type);
    if (sym != nullptr && !sym->readObject(s)) {
        delete sym;
        return nullptr;
    }
    return sym;
}

Symbolizer* SymbolizerFactory::createInstance(int type) {
    switch (type) {
        case Symbolizer::POINT:
            return new PointSymbolizer();
        case Symbolizer::LINE:
            return new LineSymbolizer();
        case Symbolizer::REGION:
            return new RegionSymbolizer();
        case Symbolizer::LABEL:
            return new LabelSymbolizer();
        default:
            return nullptr;
    }
}

int PointSymbolizer::writeObject(Stream& s) const {
    s.writeInt(number1);
    s.writeInt(number2);
    image.write(s);
    return 1;
}

int PointSymbolizer::readObject(Stream& s) {
    return s.readInt(number1) && s.readInt(number2) && image.read(s);
}

namespace {
void writeCascades(Stream& s, const std::vector<LineCascade*>& cascades) {
    s.writeInt(static_cast<int>(cascades.size()));
    for (const LineCascade* c : cascades) c->write(s);
}

// A cascade record is at least 4 + 4 + 1 + 1 + 4 bytes.
int readCascades(Stream& s, std::vector<LineCascade*>& cascades) {
    int count = 0;
    if (!readCount(s, count, 14)) return 0;
    for (int i = 0; i < count; ++i) {
        auto* c = new LineCascade();
        cascades.push_back(c);
        if (!c->read(s)) return 0;
    }
    return 1;
}

void deleteAll(std::vector<LineCascade*>& v) {
    for (LineCascade* c : v) delete c;
    v.clear();
}
}  // namespace

LineSymbolizer::~LineSymbolizer() {
    deleteAll(cascades);
}

int LineSymbolizer::writeObject(Stream& s) const {
    writeCascades(s, cascades);
    return 1;
}

int LineSymbolizer::readObject(Stream& s) {
    return readCascades(s, cascades);
}

RegionSymbolizer::~RegionSymbolizer() {
    deleteAll(cascades);
}

int RegionSymbolizer::writeObject(Stream& s) const {
    s.writeInt(static_cast<int>(fillColor));
    writeCascades(s, cascades);
    return 1;
}

int RegionSymbolizer::readObject(Stream& s) {
    return readColor(s, fillColor) && readCascades(s, cascades);
}

int StyleInfo::write(Stream& s) const {
    s.writeStringUTF8(styleName);
    s.writeStringUTF8(styleKind);
    s.writeVarInt(number1);
    s.writeVarInt(number2);
    s.writeByte(minLevel);
    s.writeByte(maxLevel);
    return 1;
}

int StyleInfo::read(Stream& s) {
    return readText(s, styleName) && readText(s, styleKind) && s.readVarInt(number1) &&
           s.readVarInt(number2) && readU8(s, minLevel) && readU8(s, maxLevel) && !s.hasError();
}

int StyleLayer::write(Stream& s) const {
    s.writeInt(index);
    s.writeStringUTF8(layerCode);
    s.writeStringUTF8(secondText);
    s.writeFloat(labelWeight);
    s.writeInt(static_cast<int>(entries.size()));
    for (const StyleInfo& e : entries) e.write(s);
    return 1;
}

int StyleLayer::read(Stream& s) {
    int count = 0;
    entries.clear();
    if (!s.readInt(index) || !readText(s, layerCode) || !readText(s, secondText) ||
        !s.readFloat(labelWeight) || !readCount(s, count, 6))
        return 0;
    entries.resize(count);
    for (StyleInfo& e : entries)
        if (!e.read(s)) return 0;
    return 1;
}

const StyleInfo* StyleLayer::chooseEntry(int level, int kind) const {
    for (const StyleInfo& e : entries) {
        if (level < e.minLevel || level > e.maxLevel) continue;
        const bool label = e.styleKind == "label";
        if (kind == 0 && !label) return &e;
        if (kind == 1 && label) return &e;
        if (kind == 2 && label && e.styleName.find("_arrow") != std::string::npos) return &e;
    }
    return nullptr;
}

}  // namespace VodizIva
