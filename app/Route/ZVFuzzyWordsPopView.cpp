#include "app/Route/ZVFuzzyWordsPopView.h"

#include <algorithm>
#include <cmath>

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/CAAnimationZuvo.h"
#include "app/Route/ZVLineLabel.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr uint32_t kBubbleColor = 0xfcbf79;
constexpr double kBubbleAlpha = 0.7;
constexpr double kCornerRadius = 20;
constexpr double kPointerWidth = 13;
constexpr double kPointerHeight = 10;
constexpr uint32_t kWordColor = 0x363533;

}  // namespace

ZVFuzzyWordsPopView::ZVFuzzyWordsPopView(std::vector<std::string> words,
                                         ZVFuzzyWordsPopViewDelegate* delegate)
    : fuzzyWords_(std::move(words)), delegate_(delegate) {}

std::shared_ptr<ZVFuzzyWordsPopView> ZVFuzzyWordsPopView::initWithkeyWords(
    std::vector<std::string> words, ZVFuzzyWordsPopViewDelegate* delegate) {
    auto view = std::make_shared<ZVFuzzyWordsPopView>(std::move(words), delegate);
    view->build();
    return view;
}

ui::Size ZVFuzzyWordsPopView::sizeForWords(const std::vector<std::string>& words) {
    const gfx::Font font = gfx::Font::system(15);
    double widest = 0;
    for (const std::string& w : words)
        widest = std::max(widest, font.measure(ZVTextPrefix(w, kMeasuredCharacters)).width);
    return {std::ceil(widest) + 60, kRowHeight * static_cast<double>(words.size()) + 74};
}

void ZVFuzzyWordsPopView::build() {
    const ui::Size size = sizeForWords(fuzzyWords_);
    setBounds({0, 0, size.width, size.height});
    setBackgroundColor(ui::Color::clear());

    tableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 21, size.width, size.height - 10});
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setScrollEnabled(false);
    tableView_->separatorColor = ui::Color::clear();
    tableView_->rowHeight = kRowHeight;
    auto self = std::static_pointer_cast<ZVFuzzyWordsPopView>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));

    auto footer = std::make_shared<ui::View>(ui::Rect{0, 0, size.width, kFooterHeight});
    footer->setBackgroundColor(ui::Color::clear());
    micButton_ = std::make_shared<ui::Button>(ui::Rect{10, 9, size.width - 20, 35});
    // The button centres its picture itself.
    micButton_->setImage(UIImageCommonExtension::imageWithName("voicebuttonimage"),
                         ui::control::kNormal);
    micButton_->setImage(UIImageCommonExtension::imageWithName("voicebuttonimagehighlight"),
                         ui::control::kHighlighted);
    micButton_->addTarget(ui::control::kTouchUpInside, [this](ui::Control& c) {
        onRootButtonTouched(static_cast<ui::Button&>(c));
    });
    footer->addSubview(micButton_);
    tableView_->setTableFooterView(footer);
    addSubview(tableView_);
    tableView_->reloadData();
}

int ZVFuzzyWordsPopView::numberOfRows(ui::TableView&, int) {
    return static_cast<int>(fuzzyWords_.size());
}

std::shared_ptr<ui::TableViewCell> ZVFuzzyWordsPopView::cellForRow(ui::TableView& table,
                                                                   const ui::IndexPath& p) {
    auto cell = table.dequeueReusableCell(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::kDefault,
                                                   kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::kNone);
        cell->setBackgroundColor(ui::Color::clear());
        cell->textLabel().setFont(gfx::Font::boldSystem(15));
        cell->textLabel().setTextAlignment(gfx::TextAlign::kCenter);
        // Dark words on the light bubble; a dark fill behind dark words would hide them.
        cell->textLabel().setTextColor(ui::Color::hex(kWordColor, 1));
        cell->textLabel().setBackgroundColor(ui::Color::clear());
    }
    const auto row = static_cast<size_t>(p.row);
    cell->textLabel().setText(row < fuzzyWords_.size() ? fuzzyWords_[row] : std::string());
    return cell;
}

void ZVFuzzyWordsPopView::popedUpInView(ui::View& view, const ui::Rect& frame,
                                        std::function<void()>) {
    view.addSubview(shared_from_this());
    setFrame(frame);
    layer().add(CAAnimationZuvo::popUpAnimationWithView(this, {frame.midX(), frame.y}), "popup");
}

void ZVFuzzyWordsPopView::popedDownInView(ui::View*, std::function<void()> finished) {
    // One pick only: a second tap while shrinking must neither replace nor repeat the first.
    if (pending_) return;
    pending_ = finished ? std::move(finished) : [] {};
    const ui::Rect f = frame();
    auto animation = CAAnimationZuvo::popDownAnimationWithView(this, {f.midX(), f.y});
    animation->delegate = std::static_pointer_cast<ZVFuzzyWordsPopView>(shared_from_this());
    popDown_ = animation.get();
    layer().add(animation, "popdown");
}

void ZVFuzzyWordsPopView::animationDidStop(ui::Animation& animation, bool) {
    if (&animation != popDown_ || !pending_) return;
    popDown_ = nullptr;
    auto keep = shared_from_this();
    removeFromSuperview();
    auto finished = std::move(pending_);
    pending_ = [] {};  // stays set: the pop view is done
    finished();
}

void ZVFuzzyWordsPopView::didSelectRow(ui::TableView&, const ui::IndexPath& p) {
    const auto row = static_cast<size_t>(p.row);
    if (row >= fuzzyWords_.size()) return;
    const std::string word = fuzzyWords_[row];
    popedDownInView(superview(), [this, word] {
        if (delegate_) delegate_->cellSelected(*this, word);
    });
}

void ZVFuzzyWordsPopView::onRootButtonTouched(ui::Button& button) {
    popedDownInView(superview(), [this, &button] {
        if (delegate_) delegate_->micButtonTouched(*this, button);
    });
}

void ZVFuzzyWordsPopView::draw(gfx::Context& ctx) {
    const ui::Rect b = bounds();
    const double top = kPointerHeight, r = std::min(kCornerRadius, (b.height - top) / 2);
    const double mid = b.width / 2;
    ctx.setFillColor(ui::Color::hex(kBubbleColor, kBubbleAlpha));
    ctx.beginPath();
    ctx.moveTo(r, top);
    ctx.lineTo(mid - kPointerWidth / 2, top);
    ctx.lineTo(mid, 0);
    ctx.lineTo(mid + kPointerWidth / 2, top);
    ctx.lineTo(b.width - r, top);
    ctx.arc(b.width - r, top + r, r, -M_PI / 2, 0, false);
    ctx.lineTo(b.width, b.height - r);
    ctx.arc(b.width - r, b.height - r, r, 0, M_PI / 2, false);
    ctx.lineTo(r, b.height);
    ctx.arc(r, b.height - r, r, M_PI / 2, M_PI, false);
    ctx.lineTo(0, top + r);
    ctx.arc(r, top + r, r, M_PI, 3 * M_PI / 2, false);
    ctx.closePath();
    ctx.fill();
}
