#include "app/Favourites/ZVFavorCartoonView.h"

#include <limits>

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr ui::Color kTextColor{148 / 255.0, 186 / 255.0, 103 / 255.0, 1};

std::shared_ptr<ui::Label> label(double fontSize) {
    auto l = std::make_shared<ui::Label>();
    l->setBackgroundColor(ui::Color::clear());
    l->setTextAlignment(gfx::TextAlign::kCenter);
    l->setTextColor(kTextColor);
    l->setFont(gfx::Font::system(fontSize));
    l->setNumberOfLines(0);
    return l;
}

}  // namespace

ZVFavorCartoonView::ZVFavorCartoonView(const ui::Rect& frame) : ui::View(frame) {
    cartoonView_ = std::make_shared<ui::ImageView>();
    cartoonView_->setContentMode(ui::ContentMode::kCenter);
    cartoonView_->setBackgroundColor(ui::Color::clear());
    textLabel_ = label(15);
    subTextLabel_ = label(12);
    addSubview(cartoonView_);
    addSubview(textLabel_);
    addSubview(subTextLabel_);
}

ZVFavorCartoonView::~ZVFavorCartoonView() = default;

void ZVFavorCartoonView::setCartoon(std::shared_ptr<gfx::Image> cartoon) {
    cartoon_ = std::move(cartoon);
    cartoonView_->setImage(cartoon_);
    setNeedsLayout();
}

void ZVFavorCartoonView::setText(const std::string& text) {
    text_ = text;
    textLabel_->setText(text_);
    setNeedsLayout();
}

void ZVFavorCartoonView::setSubText(const std::string& subText) {
    subText_ = subText;
    subTextLabel_->setText(subText_);
    setNeedsLayout();
}

void ZVFavorCartoonView::layoutSubviews() {
    const double w = bounds().width;
    const ui::Size image = cartoon_ ? cartoon_->size() : ui::Size{};
    cartoonView_->setFrame({(w - image.width) / 2, 0, image.width, image.height});
    const double unbounded = std::numeric_limits<double>::max();
    const double titleHeight = text_.empty() ? 0 : textLabel_->sizeThatFits({w, unbounded}).height;
    textLabel_->setFrame({0, image.height + kTitleGap, w, titleHeight});
    const double subHeight =
        subText_.empty() ? 0 : subTextLabel_->sizeThatFits({w, unbounded}).height;
    subTextLabel_->setFrame({0, image.height + kTitleGap + titleHeight, w, subHeight});
}
