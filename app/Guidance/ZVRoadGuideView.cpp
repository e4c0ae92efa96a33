#include "app/Guidance/ZVRoadGuideView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Guidance/ZVNavLayout.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/StyledTextLabel.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kBlockX = 2.46, kBlockWidth = 14, kBlockHeight = 10, kCapHeight = 4;
constexpr double kColumnTop = 59;

// A bundle picture, or a flat stand-in of the given colour when the bundle has none.
std::shared_ptr<ui::ImageView> piece(const char* name, const ui::Rect& frame, uint32_t colour) {
    auto view = std::make_shared<ui::ImageView>(frame);
    if (auto image = gfx::Image::named(name)) {
        view->setImage(image);
        view->setBackgroundColor(gfx::Color::clear());
    } else {
        view->setBackgroundColor(gfx::Color::hex(colour));
    }
    return view;
}

}  // namespace

// ---- the turn-distance bar ----

ZVTurnDistanceBar::ZVTurnDistanceBar(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::hex(0x000000));
    label_ = std::make_shared<ui::StyledTextLabel>(ui::Rect{0, 12, frame.width, 26});
    label_->setFont(gfx::Font::system(26));
    label_->setTextColor(gfx::Color::hex(0xEDA355));
    label_->setTextAlignment(gfx::TextAlign::kCenter);
    label_->setBackgroundColor(gfx::Color::clear());
    addSubview(label_);
    const bool landscape = ZVNavIsLandscape();
    const double h = landscape ? kLandscapeColumn : kPortraitColumn;
    column_ = std::make_shared<ui::View>(
        ui::Rect{(frame.width - kColumnWidth) / 2, kColumnTop, kColumnWidth, h});
    column_->setBackgroundColor(gfx::Color::clear());
    addSubview(column_);
    columnBackground_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, kColumnWidth, h});
    if (auto image = gfx::Image::named("navigation_turndistancebar_bg.png"))
        columnBackground_->setImage(image->stretchable(0, 9));
    else
        columnBackground_->setBackgroundColor(gfx::Color::hex(0x3A3A3A));
    columnBackground_->setAutoresizingMask(ui::autoresizing::kFlexibleHeight);
    column_->addSubview(columnBackground_);
    maxBlockCount_ = landscape ? kLandscapeBlocks : kPortraitBlocks;
}

void ZVTurnDistanceBar::setDistance(int n) {
    distance_ = n;
    std::string value, unit;
    if (n >= 1000) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0.1f", n / 1000.0);
        value = buf;
        unit = "km";
    } else {
        value = std::to_string(n);
        unit = "m";
    }
    markup_ = "<span class=\"textFont26\">" + value + "</span><span class=\"textFont12\">" + unit +
              "</span>";
    label_->setHTML(markup_);
}

int ZVTurnDistanceBar::neededBlocks(float x, double h, unsigned max) {
    const int n = static_cast<int>((double(x) * h - kBlockStep) / kBlockStep + 1);
    return std::min(n, static_cast<int>(max));
}

void ZVTurnDistanceBar::setProgress(float x) {
    progress_ = x;
    const double h = column_->frame().height;
    if (!bottom_) {
        bottom_ = piece("navigation_turndistancebar_bottom.png",
                        {kBlockX, h - 5, kBlockWidth, kCapHeight}, 0xEDA355);
        column_->addSubview(bottom_);
    }
    if (double(x) < 4 / h) {
        // Blocks already shown stay; the count starts over beneath them.
        blockCount_ = 0;
        return;
    }
    const int n = neededBlocks(x, h, maxBlockCount_);
    for (int k = blockCount_; k < n; ++k) {
        // A block counted again after the count started over is already there: one view per
        // tag, never a second on top of it.
        if (column_->viewWithTag(kFirstBlockTag + k)) continue;
        auto block = piece("navigation_turndistancebar_internal.png",
                           {kBlockX, h - 18 - kBlockStep * k, kBlockWidth, kBlockHeight}, 0xEDA355);
        block->setTag(kFirstBlockTag + k);
        column_->addSubview(block);
    }
    blockCount_ = std::max(blockCount_, n);
    if (double(x) >= (h - 13) / h && !head_) {
        head_ = piece("navigation_turndistancebar_head.png", {kBlockX, 1, kBlockWidth, kCapHeight},
                      0xEDA355);
        column_->addSubview(head_);
    }
}

void ZVTurnDistanceBar::reset(double columnHeight, unsigned maxBlocks) {
    for (int tag = kFirstBlockTag; tag < kFirstBlockTag + int(kLandscapeBlocks); ++tag)
        while (ui::View* block = column_->viewWithTag(tag)) block->removeFromSuperview();
    if (head_) head_->removeFromSuperview();
    if (bottom_) bottom_->removeFromSuperview();
    head_.reset();
    bottom_.reset();
    blockCount_ = 0;
    const ui::Rect l = label_->frame();
    column_->setFrame(
        {(bounds().width - kColumnWidth) / 2, l.y + l.height + 16, kColumnWidth, columnHeight});
    maxBlockCount_ = maxBlocks;
    setProgress(progress_);
}

void ZVTurnDistanceBar::changeToPotrait() {
    reset(kPortraitColumn, kPortraitBlocks);
}

void ZVTurnDistanceBar::changeToLandscape() {
    reset(kLandscapeColumn, kLandscapeBlocks);
}

// ---- the panel ----

ZVRoadGuideView::ZVRoadGuideView(const std::string& picName) : picName_(picName) {
    setBackgroundColor(gfx::Color::clear());
}

void ZVRoadGuideView::show() {
    const ui::Rect b = bounds();
    const bool board = picType_ >= kBoard;
    if (bar_) bar_->removeFromSuperview();
    bar_.reset();
    if (container_) container_->removeFromSuperview();
    double x = 0;
    if (!board) {
        bar_ = std::make_shared<ZVTurnDistanceBar>(
            ui::Rect{0, 0, ZVTurnDistanceBar::kWidth, b.height});
        bar_->setProgress(0);
        addSubview(bar_);
        x = ZVTurnDistanceBar::kWidth;
    }
    container_ = std::make_shared<ui::View>(ui::Rect{x, 0, b.width - x, b.height});
    container_->setBackgroundColor(gfx::Color::clear());
    const unsigned fill = ui::autoresizing::kFlexibleWidth | ui::autoresizing::kFlexibleHeight;
    container_->setAutoresizesSubviews(true);
    auto background = piece("pattern_bg.png", container_->bounds(), 0x2F3B46);
    background->setAutoresizingMask(fill);
    container_->addSubview(background);
    auto picture = std::make_shared<ui::ImageView>(container_->bounds());
    picture->setBackgroundColor(gfx::Color::clear());
    picture->setContentMode(ui::ContentMode::kScaleToFill);
    picture->setAutoresizingMask(fill);
    auto image = gfx::Image::fromFile(picName_);
    pictureRead_ = image != nullptr;
    picture->setImage(std::move(image));
    container_->addSubview(picture);
    addSubview(container_);
    const ui::Rect c = container_->bounds();
    if (picType_ <= kPattern && !roadName_.empty()) {
        const gfx::Font font = gfx::Font::system(20);
        const double w = std::min(font.measure(roadName_).width, font.measure(kSignSample).width);
        sign_ = std::make_shared<ui::View>(ui::Rect{(c.width - w - 36) / 2, 16, w + 36, 59});
        sign_->setAutoresizingMask(ui::autoresizing::kFlexibleLeftMargin |
                                   ui::autoresizing::kFlexibleRightMargin |
                                   ui::autoresizing::kFlexibleBottomMargin);
        auto signBackground = piece("navigation_signs.png", sign_->bounds(), 0x1F6E43);
        if (auto si = gfx::Image::named("navigation_signs.png"))
            signBackground->setImage(si->stretchable(10, 0));
        sign_->addSubview(signBackground);
        signLabel_ = std::make_shared<ui::Label>(ui::Rect{18, 20, w, 20});
        signLabel_->setFont(font);
        signLabel_->setTextColor(gfx::Color::hex(0xFFFFFF));
        signLabel_->setTextAlignment(gfx::TextAlign::kCenter);
        signLabel_->setBackgroundColor(gfx::Color::clear());
        signLabel_->setText(roadName_);
        sign_->addSubview(signLabel_);
        container_->addSubview(sign_);
    } else if (picType_ == kReal && picSource_ == 1) {
        attribution_ = std::make_shared<ui::Label>(ui::Rect{c.width - 80, c.height - 20, 80, 20});
        attribution_->setAutoresizingMask(ui::autoresizing::kFlexibleLeftMargin |
                                          ui::autoresizing::kFlexibleTopMargin);
        attribution_->setFont(gfx::Font::boldSystem(8));
        attribution_->setTextAlignment(gfx::TextAlign::kCenter);
        attribution_->setTextColor(gfx::Color::hex(0x7B7B7B));
        attribution_->setBackgroundColor(gfx::Color::clear());
        attribution_->setText(kAttribution);
        container_->addSubview(attribution_);
    }
}

void ZVRoadGuideView::setLeftDistance(float d) {
    leftDistance_ = d;
    if (!bar_) return;
    bar_->setDistance(static_cast<int>(d));
    if (baseDistance_ > 0) bar_->setProgress((baseDistance_ - d) / baseDistance_);
}

void ZVRoadGuideView::layoutBarAndContainer(bool landscape) {
    const ui::Rect b = bounds();
    if (bar_) {
        bar_->setFrame({0, 0, ZVTurnDistanceBar::kWidth, b.height});
        if (landscape)
            bar_->changeToLandscape();
        else
            bar_->changeToPotrait();
        if (container_)
            container_->setFrame(
                {ZVTurnDistanceBar::kWidth, 0, b.width - ZVTurnDistanceBar::kWidth, b.height});
    } else if (container_) {
        container_->setFrame({0, 0, b.width, b.height});
    }
}

void ZVRoadGuideView::changeToPortrait() {
    const ui::Size s = ZVNavScreenSides();
    setFrame({0, 0, s.width, s.height / 2});
    layoutBarAndContainer(false);
}

void ZVRoadGuideView::changeToLandscape() {
    const ui::Size s = ZVNavScreenSides();
    if (picSource_ == 3)
        setFrame({0, 0, s.height, s.width - 20});
    else
        setFrame({-landscapeShift(s.height), 0, landscapeWidth(s.height), s.width - 20});
    layoutBarAndContainer(true);
}

void ZVRoadGuideView::touchesEnded(const ui::Touches&) {
    if (auto d = delegate_.lock()) d->touchViewEnd();
}
