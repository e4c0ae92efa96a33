#include "mapengine/annot/LayoutPoint.h"

#include "mapengine/annot/LayoutHandler.h"
#include "mapengine/annot/ZRtree.h"
#include "mapengine/annot/font/FontHandler.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "platform/gfx/ImageCodec.h"

namespace vodiziva::engine::annot {

using annotation::TextAnnotation2D;
using annotation::TextureBitmap;
using zedor::core::AutoPtr;

AutoPtr<TextureBitmap> decodeLabelImage(const std::string& bytes) {
    if (bytes.empty()) return nullptr;
    gfx::Bitmap decoded;
    if (!gfx::decodeImage(bytes.data(), bytes.size(), decoded)) return nullptr;
    AutoPtr<annotation::Bitmap> image(new annotation::Bitmap());
    static_cast<gfx::Bitmap&>(*image) = std::move(decoded);
    return FontHandler::createTextureBitmap(image);
}

LayoutPoint::LayoutPoint(int level, int anchor, VodizIva::Feature* feature, int tileIndex,
                         bool canBeCovered, bool mustShow, VodizIva::ZONE zone)
    : level(level),
      anchor(anchor),
      feature(feature),
      tileIndex(tileIndex),
      canBeCovered(canBeCovered),
      weight(LayoutHandler::calculateWeight(feature, level)),
      mustShow(mustShow),
      zone(zone) {
    LayoutHandler::pointOf(feature, px_, py_);
}

int LayoutPoint::generatePointLabel(FontHandlerFreeType* fonts) {
    if (feature == nullptr || feature->attribute == nullptr ||
        feature->attribute->labelText.empty())
        return 1;
    const std::string& kindCode = feature->attribute->name;
    const VodizIva::PointSymbolizer* pointStyle =
        kindCode.empty() ? nullptr : LayoutHandler::pointStyle(feature);
    const VodizIva::LabelSymbolizer* labelStyle =
        kindCode.empty() ? nullptr : LayoutHandler::labelStyle(feature);
    if (pointStyle == nullptr && labelStyle == nullptr) return 2;

    if (pointStyle != nullptr) {
        icon = fonts->getBitMapCache(pointStyle->name, ImageCache::kIconCode);
        if (icon.isNull()) {
            icon = decodeLabelImage(pointStyle->image.bytes);
            if (!icon.isNull())
                fonts->putBitMapCache(pointStyle->name, ImageCache::kIconCode, icon);
        }
    }
    if (labelStyle != nullptr && icon.isNull()) {
        for (const VodizIva::TextDecoration* d : labelStyle->getTextDecorations()) {
            if (d->getDecorType() != VodizIva::TextDecoration::COVER_POINT) continue;
            icon = decodeLabelImage(
                static_cast<const VodizIva::TextDecorationCoverPoint*>(d)->image.bytes);
            if (!icon.isNull()) break;
        }
    }
    if (!icon.isNull()) {
        iconWidth = icon->usedWidth();
        iconHeight = icon->usedHeight();
    }
    if (labelStyle != nullptr) {
        fontLayout = fonts->layout(feature->attribute->labelText, kindCode, labelStyle);
        if (!fontLayout.isNull()) {
            textWidth = fontLayout->width + fontLayout->extraSpace;
            textHeight = fontLayout->height + fontLayout->extraSpace;
        }
        const VodizIva::LabelCreator* creator = labelStyle->getLabelCreator();
        if (creator != nullptr && creator->getCreatorType() == VodizIva::LabelCreator::POINT) {
            auto* point = static_cast<const VodizIva::LabelCreatorPoint*>(creator);
            margin = point->numbers[0];
            gapX = point->numbers[1];
            gapY = point->numbers[2];
        }
    }
    if (iconWidth / 2 > 0 && iconHeight / 2 > 0) {
        iconOffsetX = -iconWidth / 2;
        iconOffsetY = -iconHeight / 2;
    } else if (pointStyle != nullptr) {
        iconOffsetX = pointStyle->number1 - iconWidth / 2;
        iconOffsetY = pointStyle->number2 - iconHeight / 2;
    } else {
        iconOffsetX = -iconWidth / 2;
        iconOffsetY = -iconHeight / 2;
    }
    name = feature->attribute->labelText;
    kind = kindCode;
    getIconRect(iconBox);
    return 0;
}

int LayoutPoint::getIconRect(VodizIva::Bound& box) {
    if (iconWidth == 0) return 1;
    double r = LayoutHandler::getPixelToGeoRatio(level);
    box = VodizIva::Bound(float(px_ - r * iconWidth / 2), float(px_ + r * iconWidth / 2),
                          float(py_ - r * iconHeight / 2), float(py_ + r * iconHeight / 2));
    return 0;
}

int LayoutPoint::allocPointLabelBound(VodizIva::Bound& box, double& ox, double& oy) {
    if (textWidth == 0) {
        box = VodizIva::Bound(0, 0, 0, 0);
        return 1;
    }
    const double r = LayoutHandler::getPixelToGeoRatio(level);
    const double tw = textWidth, th = textHeight;
    const int gx = int(gapX), gy = int(gapY);
    // Columns: where the text stands in x (-1 left of the point, 0 centred, 1 right) and in y
    // (1 above, 0 centred, -1 below). Codes without a place (9 to 14) sit to the right, as 5.
    static const int kPlace[9][2] = {{0, 0}, {-1, 0}, {-1, 1}, {0, 1},  {1, 1},
                                     {1, 0}, {1, -1}, {0, -1}, {-1, -1}};
    int code = anchor >= 0 && anchor <= 8 ? anchor : 5;
    int sx = kPlace[code][0], sy = kPlace[code][1];
    double minX, minY;
    if (sx == 0) {
        minX = px_ - tw * r / 2, ox = -tw / 2;
    } else if (sx < 0) {
        minX = px_ - gx * r - tw * r, ox = -(gx + tw);
    } else {
        minX = px_ + gx * r, ox = gx;
    }
    if (sy == 0) {
        minY = py_ - th * r / 2, oy = -th / 2;
    } else if (sy > 0) {
        minY = py_ + gy * r, oy = -(gy + th);
    } else {
        minY = py_ - gy * r - th * r, oy = gy;
    }
    box = VodizIva::Bound(float(minX), float(minX + tw * r), float(minY), float(minY + th * r));
    return 0;
}

int LayoutPoint::getPointRect(VodizIva::Bound& rect, double& ox, double& oy) {
    VodizIva::Bound text;
    allocPointLabelBound(text, ox, oy);
    const double m = LayoutHandler::getPixelToGeoRatio(level) * margin;
    VodizIva::Bound grown(float(text.minx - m), float(text.maxx + m), float(text.miny - m),
                          float(text.maxy + m));
    VodizIva::Bound iconRect;
    getIconRect(iconRect);
    if (text.getWidth() == 0) {
        if (iconWidth == 0) return 1;
        rect = iconRect;
        return 0;
    }
    rect = grown;
    if (iconWidth != 0) rect.merge(iconRect);
    return 0;
}

int LayoutPoint::pointPopulate(const VodizIva::LabelSymbolizer* style, FontHandlerFreeType* fonts) {
    if (style == nullptr || fontLayout.isNull()) return 1;
    textImage = fonts->draw2DText(name, kind, style, fontLayout);
    return 0;
}

AutoPtr<TextAnnotation2D> LayoutPoint::layout(FontHandlerFreeType* fonts, ZRtree* tree,
                                              ZRtree* topTree) {
    if (generatePointLabel(fonts) != 0) return nullptr;
    VodizIva::Bound rect;
    double ox = 0, oy = 0;
    if (getPointRect(rect, ox, oy) != 0) return nullptr;
    framework::Point2D<double> point(px_, py_);
    LayoutHandler::rotate(rect, point, zone);
    if (!mustShow) {
        if (canBeCovered) {
            if (tree != nullptr && tree->search(rect)) return nullptr;
        } else if (topTree != nullptr && topTree->search(rect)) {
            return nullptr;
        }
    }
    double textOffsetX = ox, textOffsetY = oy;
    bool textless = mustShow && (anchor == -1 || level == 16 || level == 17);
    if (!textless && pointPopulate(LayoutHandler::labelStyle(feature), fonts) == 0 &&
        !textImage.isNull()) {
        double dx =
            (anchor == 1 || anchor == 2 || anchor == 8) ? textWidth - textImage->usedWidth() : 0;
        double dy =
            (anchor == 2 || anchor == 3 || anchor == 4) ? textHeight - textImage->usedHeight() : 0;
        textOffsetX = ox + dx;
        textOffsetY = oy + dy;
    } else {
        textImage = nullptr;
    }
    AutoPtr<TextAnnotation2D> label(
        new TextAnnotation2D(feature->clone(), feature->getUID(), name, kind, 0, point,
                             framework::Point2D<double>(iconOffsetX, iconOffsetY), icon,
                             framework::Point2D<double>(textOffsetX, textOffsetY), textImage, false,
                             0.0, margin, level, false, zone * 90));
    if (tree != nullptr) tree->insert(rect, nullptr);
    if (topTree != nullptr) topTree->insert(rect, nullptr);
    label->key = feature->getUID();
    label->pointFlag = 1;
    label->box = rect;
    return label;
}

}  // namespace vodiziva::engine::annot
