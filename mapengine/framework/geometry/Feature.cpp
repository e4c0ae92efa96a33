#include "mapengine/framework/geometry/Feature.h"

#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/geometry/TextMarkLayer.h"
#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

namespace {
const char* const kSource = "framework/src/geometry/Feature";

// A length read from the data must fit in what is left of it.
bool readText(Stream& s, std::string& out) {
    int n = 0;
    if (!s.readVarInt(n) || n < 0 || static_cast<unsigned>(n) > s.remaining()) return false;
    out.resize(n);
    return n == 0 || s.readBytes(out.data(), n) == static_cast<unsigned>(n);
}
}  // namespace

int Attribute::read(Stream& s) {
    unsigned char flag = 0;
    if (!readText(s, name) || s.remaining() < 1 || !s.readByte(flag)) return 0;
    textFlag = flag;
    if (flag != 1) return 1;
    return readText(s, labelText) && s.readFloat(floats[0]) && s.readFloat(floats[1]);
}

Feature::~Feature() {
    delete attribute;
    delete geometry;
    delete textMark;
    for (Attribute* a : subAttributes) delete a;
}

int Feature::read(Stream& s) {
    delete geometry;
    geometry = nullptr;
    if (!readText(s, uid)) return 0;
    geometry = GeoFactory::readGeometry(s);
    if (geometry == nullptr || s.hasError()) return 0;
    if (attribute == nullptr) attribute = new Attribute();
    unsigned char kind = 0;
    if (s.remaining() < 1 || !s.readByte(kind)) return 0;
    if (kind == 1) {
        int height = 0;
        if (!s.readVarInt(height) || s.hasError()) return 0;
        attribute->floats[0] = static_cast<float>(static_cast<unsigned>(height));
        setBuildingGeo();
        return 1;
    }
    if (!attribute->read(s)) return 0;
    if (textMark == nullptr) textMark = new TextMarkLayer();
    return textMark->read(s);
}

int Feature::getAnchor(int, int code) const {
    return textMark == nullptr ? -1 : textMark->getAnchor(code);
}

void Feature::setTextMark(TextMarkLayer* layer) {
    if (layer == textMark) return;
    delete textMark;
    textMark = layer;
}

void Feature::setAttribute(Attribute* a) {
    if (a == attribute) return;
    delete attribute;
    attribute = a;
}

void Feature::addSubFeatureAttribute(Attribute* a) {
    if (FW_CHECK(a != nullptr, "(attribute)!=NULL", kSource)) subAttributes.push_back(a);
}

bool Feature::isBuilding() const {
    return attribute != nullptr && attribute->name == "_LB_";
}

void Feature::setBuildingGeo() {
    if (attribute == nullptr) attribute = new Attribute();
    attribute->name = "_LB_";
}

int Feature::getSubFeatures(std::vector<Feature*>& out, const Bound& tile) {
    for (Feature* f : out) delete f;
    out.clear();
    if (subAttributes.empty()) {
        if (!FW_CHECK(geometry != nullptr, "(geometry)!=NULL", kSource)) return 1;
        auto* f = new Feature();
        f->geometry = geometry;
        f->attribute = attribute;
        f->layerRef = layerRef;
        geometry = nullptr;
        attribute = nullptr;
        layerRef = nullptr;
        out.push_back(f);
        return 1;
    }
    auto* multi = dynamic_cast<MultiGeometry*>(geometry);
    for (size_t i = 0; i < subAttributes.size(); ++i) {
        Geometry* part = multi != nullptr && i < multi->getSubGeometryCount()
                             ? multi->getSubGeometry(i)
                             : nullptr;
        if (!FW_CHECK(part != nullptr, "(multiGeo->getSubGeometry(i))!=NULL", kSource)) {
            delete subAttributes[i];
            continue;
        }
        if (!part->boundComputed) part->boundComputed = part->computeBound();
        if (part->boundComputed && part->bound.intersect(tile)) {
            auto* f = new Feature();
            f->geometry = part;
            f->attribute = subAttributes[i];
            f->layerRef = layerRef;
            out.push_back(f);
        } else {
            delete part;
            delete subAttributes[i];
        }
    }
    // Parts beyond the attribute list have no feature to go to.
    if (multi != nullptr)
        for (unsigned i = static_cast<unsigned>(subAttributes.size());
             i < multi->getSubGeometryCount(); ++i)
            delete multi->getSubGeometry(i);
    if (multi != nullptr) multi->removeAllSubGeometry();
    subAttributes.clear();
    delete geometry;
    geometry = nullptr;
    layerRef = nullptr;
    return 1;
}

Feature* Feature::clone() const {
    auto* f = new Feature();
    f->geometry = geometry != nullptr ? geometry->clone() : nullptr;
    f->layerRef = layerRef;
    f->attribute = attribute != nullptr ? attribute->clone() : nullptr;
    for (const Attribute* a : subAttributes) f->subAttributes.push_back(a->clone());
    f->geometryStyle = geometryStyle;
    f->labelStyle = labelStyle;
    f->companionStyle = companionStyle;
    f->arrowStyle = arrowStyle;
    f->uid = uid;
    f->textMark = textMark != nullptr ? textMark->clone() : nullptr;
    return f;
}

}  // namespace VodizIva
