#pragma once

// A map view in a key window with a delegate that hands out image views for annotation models,
// recycled under one identifier, and models placed at container points.

#include <memory>
#include <string>
#include <vector>

#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMSimpleAnnotation.h"
#include "platform/gfx/Image.h"
#include "platform/ns/RunLoop.h"
#include "tests/mapsdk/SdkFixture.h"

namespace sdk_test {

inline std::shared_ptr<gfx::Image> blankImage(int w, int h, uint8_t v = 0xFF) {
    return gfx::Image::fromPixels(std::vector<uint8_t>(size_t(w) * h * 4, v), w, h, 1);
}

struct ViewSupplier : QMMapViewDelegate {
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& a) override {
        ++asked;
        if (!supply) return nullptr;
        auto v = map.dequeueReusableAnnotationViewWithIdentifier("pin");
        if (v) {
            ++reused;
            v->setAnnotation(a);
            return v;
        }
        v = std::make_shared<NVMAnnotationView>(a, "pin");
        v->setImage(blankImage(10, 10));
        return v;
    }
    bool supply = true;
    int asked = 0, reused = 0;
};

struct UserModel : QMSimpleAnnotation {
    using QMSimpleAnnotation::QMSimpleAnnotation;
    bool isUserLocation() const override { return true; }
};

class AnnotationMapTest : public SdkTest {
  protected:
    AnnotationMapTest() {
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        window->addSubview(map);
        window->makeKeyAndVisible();
        map->setDelegate(supplier);
        map->setCenterCoordinateLevel({500000, 300000}, 15, false);
        container = map->annotationContainerView().get();
    }
    ~AnnotationMapTest() override { map.reset(); }

    NVMMapPoint at(ui::Point p) { return map->convertPointToMapPoint(p, container); }
    std::shared_ptr<QMSimpleAnnotation> modelAt(ui::Point p) {
        return std::make_shared<QMSimpleAnnotation>(at(p));
    }
    std::shared_ptr<NVMAnnotationView> viewOf(const std::shared_ptr<NVMAnnotation>& a) {
        return container->displayedAnnotationViewForAnnotation(a.get());
    }
    // Frame-sized turns of the main loop for `seconds` of the clock.
    static void pump(double seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
        }
    }
    // Moves the map without animation and lets the camera's news arrive and the views follow.
    void pan(double dx, double dy) {
        const NVMMapPoint c = map->convertPointToMapPoint({160 - dx, 240 - dy}, map.get());
        map->setCenterCoordinate(c);
        ns::RunLoop::main().runOnce();
        container->layoutIfNeeded();
    }

    std::shared_ptr<NVMMapViewInternal> map;
    NVMAnnotationContainerView* container = nullptr;
    std::shared_ptr<ViewSupplier> supplier = std::make_shared<ViewSupplier>();
};

}  // namespace sdk_test
