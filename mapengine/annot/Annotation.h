#pragma once

#include <list>
#include <set>
#include <string>
#include <vector>

#include "mapengine/annot/font/AnnotObject.h"
#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/geometry/Geometry.h"

namespace gfx {
class Canvas;
}
namespace VodizIva {
class Feature;
using ZONE = int;
}  // namespace VodizIva

namespace vodiziva::engine::annotation {

using zedor::core::AutoPtr;
using Anchor = int;

class Annot : public AnnotObject {
  public:
    Annot(bool flagA, double numberA, const std::string& uid, const std::string& name,
          const std::string& kind, double numberB, int level, bool flagB)
        : flagA(flagA),
          numberA(numberA),
          uid(uid),
          name(name),
          kind(kind),
          numberB(numberB),
          level(level),
          flagB(flagB) {}
    ~Annot() override = default;
    virtual int getAnnotType() const = 0;

    unsigned char visible = 1;
    bool flagA;
    double numberA;
    std::string text;
    long word1 = 0;
    long word2 = 0;
    int state = 2;
    std::string uid;
    std::string name;
    std::string kind;
    double numberB;
    int level;
    bool flagB;
};

class Annotation2D : public Annot {
  public:
    using Annot::Annot;
    int getAnnotType() const override { return 1; }
};

// One placed point label, or one character of a line label.
class TextAnnotation2D : public Annotation2D {
  public:
    using Point = framework::Point2D<double>;

    TextAnnotation2D(VodizIva::Feature* feature, const std::string& uid, const std::string& name,
                     const std::string& kind, Anchor anchor, const Point& anchorPosition,
                     const Point& firstOffset, const AutoPtr<TextureBitmap>& firstImage,
                     const Point& secondOffset, const AutoPtr<TextureBitmap>& secondImage,
                     bool flagA, double numberA, double numberB, int level, bool flagB,
                     int rotation);
    ~TextAnnotation2D() override;
    TextAnnotation2D(const TextAnnotation2D&) = delete;
    TextAnnotation2D& operator=(const TextAnnotation2D&) = delete;

    // Label images are drawn from atlases, never from here.
    virtual void draw(gfx::Canvas&) {}

    Point anchorPosition;
    Point firstOffset;
    AutoPtr<TextureBitmap> firstImage;
    Point secondOffset;
    AutoPtr<TextureBitmap> secondImage;
    Point thirdOffset;
    AutoPtr<TextureBitmap> thirdImage;
    Anchor anchor;
    unsigned char enabled = 1;
    int rotation;
    std::string key;
    VodizIva::Bound box;
    VodizIva::Feature* feature;  // owned clone
    unsigned char mustShow = 0;
    unsigned char canBeCovered = 0;
    unsigned char pointFlag = 0;
    int tileIndex = 0;
};

// The placed labels of one tile.
class Annotations : public AnnotObject {
  public:
    // A null label is ignored; otherwise the bound grows by its box.
    void addAnnot2D(const AutoPtr<TextAnnotation2D>& label);

    std::list<AutoPtr<Annot>> generic;
    std::vector<AutoPtr<TextAnnotation2D>> labels;
    std::vector<AutoPtr<TextAnnotation2D>> further;
    VodizIva::Bound bound;
    std::set<std::string> unplaced;
    int count1 = 0, count2 = 0, count3 = 0;
    VodizIva::ZONE zone = 0;
};

}  // namespace vodiziva::engine::annotation
