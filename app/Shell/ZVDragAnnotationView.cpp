#include "app/Shell/ZVDragAnnotationView.h"

#include "Common/UI/UIKitExtensions.h"
#include "app/Route/ZVLocatePoint.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

using UIImageCommonExtension::imageWithName;

ZVDragAnnotationView::ZVDragAnnotationView(std::shared_ptr<NVMAnnotation> annotation,
                                           std::string reuseIdentifier)
    : NVMAnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      hintImage_(imageWithName("drag_hint.png")) {
    draggable = true;
}

ZVDragAnnotationView::~ZVDragAnnotationView() {
    cancelGeoLocate();
}

void ZVDragAnnotationView::setDraggingLocationHintImage(std::shared_ptr<gfx::Image> image) {
    hintImage_ = std::move(image);
    if (hintView_) hintView_->setImage(hintImage_);
}

const std::shared_ptr<ui::ImageView>& ZVDragAnnotationView::hintView() {
    if (!hintView_) {
        hintView_ = std::make_shared<ui::ImageView>(ui::Rect{});
        hintView_->setBackgroundColor(ui::Color::clear());
    }
    return hintView_;
}

ZVDragAnnotationViewDelegate* ZVDragAnnotationView::dragDelegate() const {
    return dynamic_cast<ZVDragAnnotationViewDelegate*>(delegate());
}

void ZVDragAnnotationView::showHint() {
    ui::ImageView& hint = *hintView();
    hint.setImage(hintImage_);
    const ui::Size s = hintImage_ ? hintImage_->size() : ui::Size{};
    hint.setFrame({(bounds().width - s.width) / 2, bounds().height + kHintGap, s.width, s.height});
    addSubview(hintView());
}

void ZVDragAnnotationView::setDragState(uint32_t state, bool animated) {
    NVMAnnotationView::setDragState(state, animated);
    if (!draggable) return;
    auto self = std::static_pointer_cast<ZVDragAnnotationView>(shared_from_this());
    if (state == 1) {
        if (auto* d = dragDelegate()) d->startDragAnnotationView(*this);
        setImage(imageWithName("marker_normal.png"));
        setCenterOffset({centerOffset().x, centerOffset().y - kOffsetShift});
        ui::View::animate(
            kDipSeconds,
            [this] {
                ui::View::setCenter({center().x, center().y + kDipPoints});
            },
            [self](bool) {
                self->NVMAnnotationView::setDragState(2);
                self->showHint();
            });
    } else if (state == 3 || state == 4) {
        if (auto* d = dragDelegate()) d->endDragAnnotationView(*this);
        setCenterOffset({centerOffset().x, centerOffset().y + kOffsetShift});
        ui::View::animate(
            kDipSeconds,
            [this] {
                ui::View::setCenter({center().x, center().y - kDipPoints});
            },
            [self](bool) {
                self->NVMAnnotationView::setDragState(0);
                if (self->hintView_) self->hintView_->removeFromSuperview();
                self->startGeoLocate();
            });
    }
}

void ZVDragAnnotationView::setModelSubtitle(const std::string& text) {
    if (auto* shape = dynamic_cast<NVMShape*>(annotation().get())) shape->setSubtitle(text);
}

void ZVDragAnnotationView::startGeoLocate() {
    cancelGeoLocate();
    if (!annotation()) return;
    locator_ = ZVLocatePoint(
        annotation()->mapPoint().value_or(NVMMapPointForCoordinate(annotation()->coordinate())),
        std::static_pointer_cast<ZVDragAnnotationView>(shared_from_this()));
    setModelSubtitle(kLocatingSubtitle);
}

void ZVDragAnnotationView::cancelGeoLocate() {
    if (!locator_) return;
    locator_->delegate.reset();
    locator_->cancel();
    locator_.reset();
}

void ZVDragAnnotationView::geoLocator(QMGeoLocator&, const std::optional<QMGeoLocation>& location) {
    const std::optional<std::string> found =
        location ? location->locationDescription() : std::nullopt;
    setModelSubtitle(found ? *found : std::string(kNotFoundSubtitle));
}
