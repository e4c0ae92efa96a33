#pragma once

#include <string>
#include <vector>

namespace VodizIva {

class Bound;
class Geometry;
class Stream;
class TextMarkLayer;
class Symbolizer;
class LabelSymbolizer;

// The style class and label of a feature. "_LB_" as name marks a building.
class Attribute {
  public:
    // Name, text flag, and with flag 1 the label text and two floats. 0 on a short record.
    int read(Stream& s);
    Attribute* clone() const { return new Attribute(*this); }

    unsigned id = 0;
    std::string labelText;
    std::string name;
    int ints[4] = {-1, -1, -1, -1};
    // For a building the first holds its height.
    float floats[2] = {0, 0};
    unsigned char textFlag = 0;
};

// One map object: id, one owned geometry, its attribute, its styles and its label anchors.
class Feature {
  public:
    Feature() = default;
    Feature(const Feature&) = delete;
    Feature& operator=(const Feature&) = delete;
    ~Feature();

    // uid, geometry, kind byte; kind 1 is a building with its height, any other kind an
    // attribute record and text marks. 0 when the record is short or malformed.
    int read(Stream& s);
    const std::string& getUID() const { return uid; }
    void setUID(const std::string& id) { uid = id; }
    int getAnchor(int, int code) const;
    void setTextMark(TextMarkLayer* layer);
    void setAttribute(Attribute* a);
    void addSubFeatureAttribute(Attribute* a);
    bool isBuilding() const;
    void setBuildingGeo();
    // Moves the geometry (or each part of a collection that meets `tile`) into new features.
    int getSubFeatures(std::vector<Feature*>& out, const Bound& tile);
    Feature* clone() const;

    Geometry* geometry = nullptr;
    const void* layerRef = nullptr;
    Attribute* attribute = nullptr;
    std::vector<Attribute*> subAttributes;
    Symbolizer* geometryStyle = nullptr;
    Symbolizer* labelStyle = nullptr;
    Symbolizer* companionStyle = nullptr;
    LabelSymbolizer* arrowStyle = nullptr;
    std::string uid;
    TextMarkLayer* textMark = nullptr;
};

}  // namespace VodizIva
