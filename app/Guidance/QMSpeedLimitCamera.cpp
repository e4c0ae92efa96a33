#include "app/Guidance/QMSpeedLimitCamera.h"

#include <algorithm>
#include <cmath>
#include <string>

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
    const std::string text = std::to_string(limit);
    label_->setText(text);
    // Three digits take the smaller face. The spots these frames mark were sized for narrower
    // digits than the bundled font's: the label grows about the same centre until the whole
    // number and its line fit, or "60" would read "…".
    const bool threeDigits = limit >= 100;
    const gfx::Font font = gfx::Font::system(threeDigits ? 10 : 12);
    const ui::Rect spot = threeDigits ? ui::Rect{20, 11, 18, 10} : ui::Rect{23, 10, 14, 12};
    const double width = std::max(spot.width, std::ceil(font.measure(text).width) + 1);
    const double height = std::max(spot.height, std::ceil(font.lineHeight()));
    label_->setFont(font);
    label_->setFrame(
        {spot.x + (spot.width - width) / 2, spot.y + (spot.height - height) / 2, width, height});
}
