#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Layer.h"

namespace ui {

namespace {
constexpr double kMargin = 10;
constexpr double kDeleteWidth = 64;
constexpr double kDeleteHeight = 30;
constexpr Color kBlueSelection = Color::hex(0x058CF5);
constexpr Color kGraySelection = Color::hex(0xD9D9D9);
constexpr Color kDeleteRed = Color::hex(0xD0312D);

// A drawn accessory: chevron, check mark or the detail button's disc.
struct AccessoryMark : View {
    TableViewCell::Accessory kind;
    explicit AccessoryMark(TableViewCell::Accessory k) : View(Rect{0, 0, 20, 20}), kind(k) {
        setOpaque(false);
        setUserInteractionEnabled(false);
    }
    void draw(gfx::Context& ctx) override {
        const Rect b = bounds();
        ctx.setLineWidth(2.5);
        ctx.setLineCap(gfx::LineCap::kRound);
        ctx.beginPath();
        switch (kind) {
            case TableViewCell::Accessory::kDisclosureIndicator:
                ctx.setStrokeColor(Color::white(0.5));
                ctx.moveTo(b.midX() - 3, b.midY() - 6);
                ctx.lineTo(b.midX() + 3, b.midY());
                ctx.lineTo(b.midX() - 3, b.midY() + 6);
                ctx.stroke();
                break;
            case TableViewCell::Accessory::kCheckmark:
                ctx.setStrokeColor(Color::hex(0x324F85));
                ctx.moveTo(b.x + 4, b.midY());
                ctx.lineTo(b.midX() - 1, b.maxY() - 5);
                ctx.lineTo(b.maxX() - 3, b.y + 4);
                ctx.stroke();
                break;
            case TableViewCell::Accessory::kDetailDisclosureButton:
                ctx.setFillColor(Color::hex(0x2270DA));
                ctx.addEllipse(b.inset(1, 1));
                ctx.fill();
                break;
            case TableViewCell::Accessory::kNone:
                break;
        }
    }
};
}  // namespace

TableViewCell::TableViewCell(Style style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, kDefaultHeight}), style_(style), reuseId_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white(1));
    content_ = std::make_shared<View>(bounds());
    content_->setOpaque(false);
    addSubview(content_);
    image_ = std::make_shared<ImageView>();
    content_->addSubview(image_);
    text_ = std::make_shared<Label>();
    text_->setFont(gfx::Font::boldSystem(style == Style::kSubtitle ? 18 : 20));
    text_->setHighlightedTextColor(Color::white(1));
    content_->addSubview(text_);
    if (style != Style::kDefault) {
        detail_ = std::make_shared<Label>();
        detail_->setFont(gfx::Font::system(14));
        detail_->setTextColor(Color::white(0.5));
        detail_->setHighlightedTextColor(Color::white(1));
        if (style == Style::kValue1) detail_->setTextAlignment(gfx::TextAlign::kRight);
        content_->addSubview(detail_);
    }
    defaultSelected_ = std::make_shared<View>();
}

void TableViewCell::setAccessoryType(Accessory a) {
    accessory_ = a;
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
    accessoryView_ = std::move(v);
    setNeedsLayout();
}

Rect TableViewCell::accessoryFrame() const {
    if (!accessoryShown_ || accessoryShown_->isHidden()) return {};
    return accessoryShown_->frame();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
    if (background_) background_->removeFromSuperview();
    background_ = std::move(v);
    applyLook();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
    if (selectedBackground_) selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(v);
    applyLook();
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    applyLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    applyLook();
}

void TableViewCell::setEditing(bool editing, bool) {
    editing_ = editing;
    if (!editing) hideDeleteConfirmation();
    setNeedsLayout();
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> action) {
    hideDeleteConfirmation();
    delete_ = Button::make();
    delete_->setTitle(title, control::kNormal);
    delete_->setBackgroundColor(kDeleteRed);
    delete_->layer().setCornerRadius(4);
    delete_->addTarget(control::kTouchUpInside, [action = std::move(action)](Control&) {
        if (action) action();
    });
    addSubview(delete_);
    setNeedsLayout();
}

void TableViewCell::hideDeleteConfirmation() {
    if (delete_) delete_->removeFromSuperview();
    delete_.reset();
    setNeedsLayout();
}

void TableViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
    setEditing(false);
    setAlpha(1);
}

void TableViewCell::applyLook() {
    const bool lit = (selected_ || highlighted_) && selectionStyle_ != SelectionStyle::kNone;
    text_->setHighlighted(lit);
    if (detail_) detail_->setHighlighted(lit);
    if (background_ && background_->superview() != this) insertSubview(background_, 0);
    std::shared_ptr<View> sel = selectedBackground_;
    if (!sel) {
        defaultSelected_->setBackgroundColor(
            selectionStyle_ == SelectionStyle::kGray ? kGraySelection : kBlueSelection);
        sel = defaultSelected_;
    }
    if (lit && sel->superview() != this) {
        insertSubviewBelow(sel, content_.get());
    } else if (!lit && sel->superview() == this) {
        sel->removeFromSuperview();
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::layoutSubviews() {
    const Rect b = bounds();
    if (background_) background_->setFrame(b);
    if (selectedBackground_) selectedBackground_->setFrame(b);
    defaultSelected_->setFrame(b);
    double right = b.width;
    if (delete_) {
        delete_->setFrame({b.width - kMargin - kDeleteWidth, (b.height - kDeleteHeight) / 2,
                           kDeleteWidth, kDeleteHeight});
        right = delete_->frame().x - kMargin;
    }
    // The accessory: a custom view wins over a drawn mark.
    std::shared_ptr<View> acc = accessoryView_;
    if (!acc && accessory_ != Accessory::kNone) {
        auto* mark = dynamic_cast<AccessoryMark*>(accessoryShown_.get());
        acc = mark && mark->kind == accessory_ ? accessoryShown_
                                               : std::make_shared<AccessoryMark>(accessory_);
    }
    if (accessoryShown_ != acc) {
        if (accessoryShown_) accessoryShown_->removeFromSuperview();
        accessoryShown_ = acc;
        if (acc) addSubview(acc);
    }
    if (acc && !delete_) {
        const Rect f = acc->frame();
        acc->setFrame({right - kMargin - f.width, (b.height - f.height) / 2, f.width, f.height});
        right = acc->frame().x;
    } else if (acc) {
        acc->setHidden(true);
    }
    if (acc && !delete_) acc->setHidden(false);
    content_->setFrame({0, 0, std::max(0.0, right), b.height});
    const Rect c = content_->bounds();
    double x = kMargin + indentationLevel * 10;
    if (const auto& img = image_->image()) {
        const Size s = img->size();
        image_->setFrame({x, (c.height - s.height) / 2, s.width, s.height});
        x += s.width + kMargin;
    } else {
        image_->setFrame({});
    }
    const double w = std::max(0.0, c.width - x - kMargin);
    if (style_ == Style::kSubtitle && detail_ && !detail_->text().empty()) {
        const double th = text_->font().lineHeight(), dh = detail_->font().lineHeight();
        const double top = (c.height - th - dh) / 2;
        text_->setFrame({x, top, w, th});
        detail_->setFrame({x, top + th, w, dh});
    } else {
        text_->setFrame({x, 0, w, c.height});
        if (detail_) detail_->setFrame({x, 0, w, c.height});
    }
}

void TableViewCell::draw(gfx::Context& ctx) {
    if (separatorColor.a <= 0) return;
    const Rect b = bounds();
    ctx.setFillColor(separatorColor);
    ctx.fillRect({b.x, b.maxY() - 1, b.width, 1});
}

}  // namespace ui
