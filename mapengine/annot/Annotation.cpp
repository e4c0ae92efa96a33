#include "mapengine/annot/Annotation.h"

#include "mapengine/framework/geometry/Feature.h"

namespace vodiziva::engine::annotation {

TextAnnotation2D::TextAnnotation2D(VodizIva::Feature* feature, const std::string& uid,
                                   const std::string& name, const std::string& kind, Anchor anchor,
                                   const Point& anchorPosition, const Point& firstOffset,
                                   const AutoPtr<TextureBitmap>& firstImage,
                                   const Point& secondOffset,
                                   const AutoPtr<TextureBitmap>& secondImage, bool flagA,
                                   double numberA, double numberB, int level, bool flagB,
                                   int rotation)
    : Annotation2D(flagA, numberA, uid, name, kind, numberB, level, flagB),
      anchorPosition(anchorPosition),
      firstOffset(firstOffset),
      firstImage(firstImage),
      secondOffset(secondOffset),
      secondImage(secondImage),
      anchor(anchor),
      rotation(rotation),
      feature(feature) {}

TextAnnotation2D::~TextAnnotation2D() {
    delete feature;
}

void Annotations::addAnnot2D(const AutoPtr<TextAnnotation2D>& label) {
    if (label.isNull()) return;
    bound.merge(label->box);
    labels.push_back(label);
}

}  // namespace vodiziva::engine::annotation
