#include "app/Guidance/QMSpeedLimitCamera.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"
#include "platform/ui/Label.h"

QMSpeedLimitCameraAnnotationView::QMSpeedLimitCameraAnnotationView(
    std::shared_ptr<NVMAnnotation> annotation, std::string reuseIdentifier)
    : NVMAnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      label_(std::make_shared<ui::Label>(ui::Rect{})) {
    setImage(gfx::Image::named("navi_speeding_remind"));
    canShowCallout = false;
    canMergeCallout = false;
    setCenterOffset({22, -22});
    label_->setBackgroundColor(gfx::Color::clear());
    label_->setTextColor(gfx::Color::hex(0x363533));
    label_->setTextAlignment(gfx::TextAlign::kCenter);
    addSubview(label_);
}

void QMSpeedLimitCameraAnnotationView::layoutSubviews() {
    NVMAnnotationView::layoutSubviews();
    auto camera = std::dynamic_pointer_cast<QMSpeedLimitCameraAnnotation>(annotation());
    const int limit = camera ? camera->limitedSpeed : 0;
    if (limit < 1) {
        // Only cameras with a limit get this view.
        ns::Log::error("speed limit camera without a limit");
        return;
    }
    label_->setText(std::to_string(limit));
    if (limit >= 100) {
        label_->setFont(gfx::Font::system(10));
        label_->setFrame({20, 11, 18, 10});
    } else {
        label_->setFont(gfx::Font::system(12));
        label_->setFrame({23, 10, 14, 12});
    }
}
