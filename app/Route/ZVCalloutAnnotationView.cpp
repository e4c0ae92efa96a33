#include "app/Route/ZVCalloutAnnotationView.h"

ZVCalloutAnnotationView::ZVCalloutAnnotationView(NVMMapViewInternal*, NVMMapPoint mapPoint,
                                                 std::string reuseIdentifier)
    : ZVAnnotationView(mapPoint, std::move(reuseIdentifier)) {
    canShowCallout = true;
    annotationSelectedSelector = nullptr;
}
