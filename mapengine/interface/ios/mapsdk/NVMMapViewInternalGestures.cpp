#include "mapengine/interface/ios/mapsdk/NVMMapViewInternal.h"
#include "mapengine/interface/ios/mapsdk/QMCalloutView.h"

ui::View* NVMAnnotationContainerView::hitTest(ui::Point p) {
    ui::View* hit = ui::View::hitTest(p);
    for (ui::View* v = hit; v != nullptr && v != this; v = v->superview())
        if (dynamic_cast<QMCalloutView*>(v) != nullptr) return hit;
    return nullptr;
}
