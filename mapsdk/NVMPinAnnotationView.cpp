#include "mapsdk/NVMPinAnnotationView.h"

#include <cstdio>

#include "mapsdk/NVMAnnotation.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace {

bool lifted(uint32_t dragState) {
    return dragState == 1 || dragState == 2;
}

template <typename V>
std::weak_ptr<V> weakOf(V* view) {
    return std::static_pointer_cast<V>(view->shared_from_this());
}

}  // namespace

NVMPinAnnotationView::NVMPinAnnotationView(std::shared_ptr<NVMAnnotation> annotation,
                                           std::string reuseIdentifier)
    : NVMAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setPinColor(0);
    draggable = true;
    setCenterOffset({5, -12});
    setContentMode(ui::ContentMode::kTop);
}

void NVMPinAnnotationView::setPinColor(uint32_t color) {
    pinColor_ = color;
    char name[32];
    std::snprintf(name, sizeof name, "pin_%u", color);
    setImage(gfx::Image::named(name));
}

void NVMPinAnnotationView::draw(gfx::Context& ctx) {
    if (image())
        ctx.drawImage(image().get(), {0, 0, image()->size().width, image()->size().height},
                      imageAlpha());
}

void NVMPinAnnotationView::setCenter(ui::Point p) {
    if (lifted(dragState()) && !landing_) p.y -= kLiftPoints;
    NVMAnnotationView::setCenter(p);
}

void NVMPinAnnotationView::setDragState(uint32_t state, bool) {
    auto weak = weakOf(this);
    if (state == 1) {
        const ui::Point c = center();
        ui::View::animate(
            kLiftSeconds,
            [this, c] {
                ui::View::setCenter({c.x, c.y - kLiftPoints});
            },
            [weak](bool) {
                if (auto self = weak.lock()) self->NVMAnnotationView::setDragState(2);
            });
        return;
    }
    if (state != 3 && state != 4) return;
    // The pin comes down onto its model wherever the drag left it, even when the rise has not
    // finished yet.
    landing_ = true;
    ui::View::animate(
        kLiftSeconds,
        [this] {
            if (mapView())
                mapView()->adjustAnnotationView(*this);
            else if (lifted(dragState()))
                NVMAnnotationView::setCenter({center().x, center().y + kLiftPoints});
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            self->landing_ = false;
            self->NVMAnnotationView::setDragState(0);
        });
}

NVMPopupAnnotationView::NVMPopupAnnotationView(std::shared_ptr<NVMAnnotation> annotation,
                                               std::string reuseIdentifier)
    : NVMAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    draggable = true;
}

void NVMPopupAnnotationView::setCenter(ui::Point p) {
    if (lifted(dragState())) p.y -= popup;
    NVMAnnotationView::setCenter(p);
}

void NVMPopupAnnotationView::layoutSubviews() {
    if (!dropHintView) return;
    if (dragState() == 2) {
        const ui::Rect b = bounds();
        dropHintView->setCenter({b.width / 2, b.height + kHintGapPoints});
        addSubview(dropHintView);
    } else {
        dropHintView->removeFromSuperview();
    }
}

void NVMPopupAnnotationView::setDragState(uint32_t state, bool) {
    NVMAnnotationView::setDragState(state);
    auto weak = weakOf(this);
    if (state == 1) {
        const ui::Point c = center();
        ui::View::animate(
            popupAnimationDuration,
            [this, c] {
                ui::View::setCenter({c.x, c.y - popup});
            },
            [weak](bool) {
                auto self = weak.lock();
                if (!self) return;
                self->NVMAnnotationView::setDragState(2);
                self->setNeedsLayout();
            });
        return;
    }
    if (state != 3 && state != 4) return;
    // Without a drop hint the view lands straight below itself, back onto its own point.
    const bool hinted = dropHintView && dropHintView->superview() == this;
    const double d = hinted ? dropHintView->center().y - bounds().height : popup;
    ui::View::animate(
        popupAnimationDuration,
        [this, d, hinted] {
            ui::View::setCenter({center().x, center().y + d});
            if (hinted)
                dropHintView->setCenter({dropHintView->center().x, dropHintView->center().y - d});
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->land();
        });
}

void NVMPopupAnnotationView::land() {
    const bool hinted = dropHintView && dropHintView->superview() == this;
    // The model goes to the map point the hint marks, or to the view's own point.
    std::optional<NVMMapPoint> target;
    if (mapView()) {
        target = hinted ? mapView()->convertPointToMapPoint(dropHintView->center(), this)
                        : mapView()->convertPointToMapPoint(center(), superview());
    }
    if (dropHintView) dropHintView->removeFromSuperview();
    if (target && annotation()) annotation()->setCoordinate(NVMCoordinateForMapPoint(*target));
    NVMAnnotationView::setDragState(0);
}
