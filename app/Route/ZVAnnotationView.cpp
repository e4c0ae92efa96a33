#include "app/Route/ZVAnnotationView.h"

#include "Common/UI/UIKitExtensions.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ZVAnnotationView::ZVAnnotationView(NVMMapPoint mapPoint, std::string reuseIdentifier)
    : QMBubbleAnnotationView(nullptr, mapPoint, std::move(reuseIdentifier)) {
    setUp();
}

ZVAnnotationView::ZVAnnotationView(NVMMapViewInternal* mapView, NVMMapPoint mapPoint,
                                   std::string reuseIdentifier)
    : QMBubbleAnnotationView(mapView, mapPoint, std::move(reuseIdentifier)) {
    setUp();
}

void ZVAnnotationView::setUp() {
    hintImage_ = UIImageCommonExtension::imageWithName("drag_hint.png");
    calloutTitleLabel()->setTextAlignment(gfx::TextAlign::kLeft);
    calloutSubtitleLabel()->setTextAlignment(gfx::TextAlign::kLeft);
}

const std::shared_ptr<ui::ImageView>& ZVAnnotationView::topAccessoryView() {
    if (!topAccessoryView_) {
        topAccessoryView_ = std::make_shared<ui::ImageView>(ui::Rect{});
        topAccessoryView_->setBackgroundColor(ui::Color::clear());
        topAccessoryView_->setUserInteractionEnabled(true);
    }
    return topAccessoryView_;
}

void ZVAnnotationView::setTopImage(std::shared_ptr<gfx::Image> image) {
    if (image == topImage_) return;
    topImage_ = std::move(image);
    topAccessoryView()->setImage(topImage_);
    topAccessoryView()->sizeToFit();
}

void ZVAnnotationView::setTopImageHighlighted(std::shared_ptr<gfx::Image> image) {
    if (image == topImageHighlighted_) return;
    topImageHighlighted_ = std::move(image);
    topAccessoryView()->setHighlightedImage(topImageHighlighted_);
}

void ZVAnnotationView::setDraggingLocationHintImage(std::shared_ptr<gfx::Image> image) {
    hintImage_ = std::move(image);
    if (hintView_) hintView_->setImage(hintImage_);
}

const std::shared_ptr<ui::ImageView>& ZVAnnotationView::draggingLocationHintView() {
    if (!hintView_) {
        hintView_ = std::make_shared<ui::ImageView>(hintImage_);
        hintView_->setBackgroundColor(ui::Color::clear());
    }
    return hintView_;
}

void ZVAnnotationView::removeDraggingLocationHintView() {
    if (hintView_ && hintView_->superview()) hintView_->removeFromSuperview();
}

void ZVAnnotationView::calloutViewLayoutContentView(QMCalloutView&, ui::View& content,
                                                    double maxWidth) {
    ui::Label& title = *calloutTitleLabel();
    ui::Label& subtitle = *calloutSubtitleLabel();
    if (textAligmentCenter_) {
        for (ui::Label* l : {&title, &subtitle}) {
            l->setTextAlignment(gfx::TextAlign::kCenter);
            ui::Rect f = l->frame();
            f.width = content.bounds().width;
            l->setFrame(f);
        }
    }
    if (!showsShare()) {
        // A callout laid out again after its pin lost its listener drops the sign it had.
        if (topAccessoryView_ && topAccessoryView_->superview() == &content)
            topAccessoryView_->removeFromSuperview();
        return;
    }
    NVMAnnotationViewExtentions::placeTopRightAccessory(content, topAccessoryView(), title,
                                                        subtitle, maxWidth);
}

bool ZVAnnotationView::showsShare() const {
    if (!canShare_ || !delegate()) return false;
    const auto* d = dynamic_cast<const ZVAnnotationViewDelegate*>(delegate());
    return !d || d->annotationViewHearsShare(*this);
}

void ZVAnnotationView::share(ui::View& sender) {
    if (auto* d = dynamic_cast<ZVAnnotationViewDelegate*>(delegate()))
        d->annotationViewShare(*this, sender);
}
