#include "app/Shell/ZVCalloutApperance.h"

#include <algorithm>

#include "Common/UI/UIKitExtensions.h"
#include "platform/gfx/Image.h"

using UIColorExtenstion::colorWithHexValue;
using UIImageCommonExtension::imageWithName;
using UIImageCommonExtension::stretchableImageWithName;

QMCalloutApperance::ImagePtr ZVCalloutApperance::contentImage() {
    return stretchableImageWithName("callout_content");
}
QMCalloutApperance::ImagePtr ZVCalloutApperance::bottomLeftImage() {
    return imageWithName("callout_bottom_left");
}
QMCalloutApperance::ImagePtr ZVCalloutApperance::bottomRightImage() {
    return imageWithName("callout_bottom_right");
}
QMCalloutApperance::ImagePtr ZVCalloutApperance::bottomImage() {
    return imageWithName("callout_bottom");
}
QMCalloutApperance::ImagePtr ZVCalloutApperance::arrowImage() {
    return imageWithName("callout_arrow");
}

void QMMapPointsWithCoordiantes(const std::vector<CoordPtr>& coordinates, NVMMapPoint* points,
                                NVMMapRect* rect) {
    if (coordinates.empty()) return;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (size_t i = 0; i < coordinates.size(); ++i) {
        const NVMMapPoint p = coordinates[i] ? coordinates[i]->mapPoint() : NVMMapPoint{0, 0};
        points[i] = p;
        if (i == 0) {
            minX = maxX = p.x;
            minY = maxY = p.y;
        } else {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    if (rect) *rect = NVMMapRect{{minX, minY}, {maxX - minX, maxY - minY}};
}
