#include "Common/UI/UIKitExtensions.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "platform/gfx/Image.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

namespace UIImageCommonExtension {

std::vector<std::string> candidateFiles(const std::string& name) {
    std::string base = name;
    std::string ext = "png";
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    const std::string plain = base + "." + ext;
    const std::string retina = base + "@2x." + ext;
    const ui::Screen& screen = ui::Screen::main();
    if (screen.scale() != 2) return {plain, retina};
    std::vector<std::string> files;
    if (screen.bounds().height == 568) files.push_back(base + "-568h@2x." + ext);
    files.push_back(retina);
    files.push_back(plain);
    return files;
}

namespace {

// A picture asked for again while the first is still held is that same picture: many views
// of a kind (a map's pins, a list's rows) share their pictures instead of each decoding its own.
std::shared_ptr<gfx::Image> sharedImageFromFile(const std::string& path) {
    static std::mutex mutex;
    static auto* held = new std::unordered_map<std::string, std::weak_ptr<gfx::Image>>;
    std::lock_guard lock(mutex);
    auto& slot = (*held)[path];
    if (auto image = slot.lock()) return image;
    auto image = gfx::Image::fromFile(path);
    slot = image;
    // Now and then the pictures no longer held are forgotten.
    if (held->size() > 256)
        std::erase_if(*held, [](const auto& entry) { return entry.second.expired(); });
    return image;
}

}  // namespace

std::shared_ptr<gfx::Image> imageWithName(const std::string& name) {
    if (name.empty()) return nullptr;
    const ns::Bundle bundle = ns::Bundle::main();
    for (const auto& file : candidateFiles(name)) {
        if (auto path = bundle.path(file)) return sharedImageFromFile(*path);
    }
    return nullptr;
}

std::shared_ptr<gfx::Image> stretchableImage(const gfx::Image& image) {
    const ns::Size s = image.size();
    const double h = std::floor((s.width + 1) / 2) - 1;
    const double v = std::floor((s.height + 1) / 2) - 1;
    return image.resizable(
        {std::max(v, 0.0), std::max(h, 0.0), std::max(v, 0.0), std::max(h, 0.0)});
}

std::shared_ptr<gfx::Image> stretchableImageWithName(const std::string& name) {
    auto image = imageWithName(name);
    return image ? stretchableImage(*image) : nullptr;
}

std::shared_ptr<gfx::Image> stretchableImageNamed(const std::string& name) {
    auto image = gfx::Image::named(name);
    return image ? stretchableImage(*image) : nullptr;
}

std::shared_ptr<gfx::Image> imageWithText(const std::string& text, const gfx::Font& font,
                                          ui::Color textColor, std::optional<ui::Size> size,
                                          gfx::LineBreak mode, gfx::TextAlign align) {
    const ui::Size s = size ? *size : font.measure(text);
    auto ctx = gfx::Context::imageContext(s, false, ui::Screen::main().scale());
    if (!ctx) return nullptr;
    ctx->setFillColor(textColor);
    ctx->drawText(text, {0, 0, s.width, s.height}, font, mode, align);
    return ctx->image();
}

}  // namespace UIImageCommonExtension

namespace UIButtonExtension {
namespace {
const ui::Color kCaption = ui::Color::hex(0x212121);
const ui::Color kCaptionHighlighted = ui::Color::hex(0x106DD9);
const ui::Color kCaptionDisabled = ui::Color::hex(0x757575);
constexpr double kButtonHeight = 40;
}  // namespace

std::shared_ptr<ui::Button> buttonWithItemView(std::shared_ptr<ui::View> view,
                                               const std::string& text) {
    const gfx::Font font = gfx::Font::boldSystem(11);
    const ui::Size t = font.measure(text, {300, 0}, gfx::LineBreak::kTail, 1);
    auto button = ui::Button::make();
    button->titleLabel().setFont(font);
    button->setTitle(text, ui::control::kNormal);
    button->setTitleColor(kCaption, ui::control::kNormal);
    button->setTitleColor(kCaptionHighlighted, ui::control::kHighlighted);
    button->setTitleShadowColor(ui::Color::white(1), ui::control::kNormal);
    button->titleLabel().setShadowOffset({0, 0.5});
    const double width = std::max(t.width, view ? view->frame().width : 0) + 10;
    button->setFrame({0, 0, width, kButtonHeight});
    button->titleEdgeInsets = {kButtonHeight - t.height, 0, 0, 0};
    if (view) {
        view->setCenter({width / 2, (kButtonHeight - t.height) / 2});
        view->setAutoresizingMask(
            ui::autoresizing::kFlexibleLeftMargin | ui::autoresizing::kFlexibleRightMargin |
            ui::autoresizing::kFlexibleTopMargin | ui::autoresizing::kFlexibleBottomMargin);
        view->setContentMode(ui::ContentMode::kCenter);
        view->setTag(kItemViewTag);
        button->addSubview(view);
    }
    return button;
}

std::shared_ptr<ui::Button> buttonWithImage(std::shared_ptr<gfx::Image> image,
                                            std::shared_ptr<gfx::Image> highlighted,
                                            const std::string& text) {
    auto icon = std::make_shared<ui::ImageView>(std::move(image));
    icon->setHighlightedImage(std::move(highlighted));
    auto button = buttonWithItemView(icon, text);
    button->addTarget(ui::control::kTouchDown,
                      [](ui::Control& c) { highlightImage(static_cast<ui::Button&>(c)); });
    button->addTarget(
        ui::control::kTouchUpInside | ui::control::kTouchUpOutside | ui::control::kTouchCancel,
        [](ui::Control& c) { unHighlightImage(static_cast<ui::Button&>(c)); });
    return button;
}

void highlightImage(ui::Button& button) {
    if (auto* icon = dynamic_cast<ui::ImageView*>(itemView(button))) icon->setHighlighted(true);
}

void unHighlightImage(ui::Button& button) {
    if (auto* icon = dynamic_cast<ui::ImageView*>(itemView(button))) icon->setHighlighted(false);
}

ui::View* itemView(ui::Button& button) {
    for (const auto& v : button.subviews()) {
        if (v->tag() == kItemViewTag) return v.get();
    }
    return nullptr;
}

void setItemView(ui::Button& button, std::shared_ptr<ui::View> view) {
    ui::View* old = itemView(button);
    if (!old || !view) return;
    view->setCenter(old->center());
    view->setAutoresizingMask(ui::autoresizing::kNone);
    view->setContentMode(ui::ContentMode::kCenter);
    view->setTag(kItemViewTag);
    old->removeFromSuperview();
    button.addSubview(std::move(view));
}

void setItemEnabled(ui::Button& button, bool enabled) {
    button.setTitleColor(enabled ? kCaption : kCaptionDisabled, ui::control::kNormal);
}

}  // namespace UIButtonExtension

namespace UIBarButtonItemCommon {

std::shared_ptr<ui::BarButtonItem> itemWithImage(std::shared_ptr<gfx::Image> image,
                                                 std::shared_ptr<gfx::Image> highlighted,
                                                 const std::string& text,
                                                 std::function<void()> action) {
    auto button =
        UIButtonExtension::buttonWithImage(std::move(image), std::move(highlighted), text);
    ui::Rect b = button->bounds();
    b.width = 52;
    button->setBounds(b);
    if (action) {
        button->addTarget(ui::control::kTouchUpInside,
                          [action = std::move(action)](ui::Control&) { action(); });
    }
    button->setTag(UIButtonExtension::kBarItemButtonTag);
    return std::make_shared<ui::BarButtonItem>(button);
}

void setItemView(ui::BarButtonItem& item, std::shared_ptr<ui::View> view) {
    auto* button = dynamic_cast<ui::Button*>(item.customView.get());
    if (!button || button->tag() != UIButtonExtension::kBarItemButtonTag) return;
    UIButtonExtension::setItemView(*button, std::move(view));
}

}  // namespace UIBarButtonItemCommon

namespace CustomizedBarBackground {
namespace {

// Whatever a bar's own code inserts at index 0 or sends to the back, its background view goes
// behind it again.
void backgroundToBack(ui::View& bar, int tag) {
    for (const auto& v : bar.subviews()) {
        if (v->tag() != tag) continue;
        if (bar.subviews().front() != v) bar.View::sendSubviewToBack(v.get());
        return;
    }
}

void keepBackgroundsBehind() {
    static const bool kInstalled = [] {
        ui::NavigationBar::setSubviewsReorderedHandler(
            [](ui::NavigationBar& bar) { backgroundToBack(bar, kNavigationBarBackgroundTag); });
        ui::Toolbar::setSubviewsReorderedHandler(
            [](ui::Toolbar& bar) { backgroundToBack(bar, kToolbarBackgroundTag); });
        return true;
    }();
    (void)kInstalled;
}

// The image view is inserted once; later pictures replace its image.
void fallback(ui::View& bar, int tag, std::shared_ptr<gfx::Image> image) {
    for (const auto& v : bar.subviews()) {
        if (v->tag() != tag) continue;
        if (auto* view = dynamic_cast<ui::ImageView*>(v.get())) view->setImage(std::move(image));
        return;
    }
    auto view = std::make_shared<ui::ImageView>(std::move(image));
    view->setFrame(bar.bounds());
    view->setAutoresizingMask(ui::autoresizing::kFlexibleWidth);
    view->setTag(tag);
    bar.insertSubview(view, 0);
}

}  // namespace

void setBackgroundImage(ui::NavigationBar& bar, std::shared_ptr<gfx::Image> image) {
    keepBackgroundsBehind();
    if (ui::NavigationBar::offersBackgroundImages()) {
        bar.setBackgroundImage(std::move(image));
    } else {
        fallback(bar, kNavigationBarBackgroundTag, std::move(image));
    }
}

void setBackgroundImage(ui::Toolbar& bar, std::shared_ptr<gfx::Image> image) {
    keepBackgroundsBehind();
    if (ui::Toolbar::offersBackgroundImages()) {
        bar.setBackgroundImage(std::move(image));
    } else {
        fallback(bar, kToolbarBackgroundTag, std::move(image));
    }
}

}  // namespace CustomizedBarBackground

namespace CAAnimationVodizIva {

std::shared_ptr<ui::KeyframeAnimation> popupAnimation() {
    auto a = ui::KeyframeAnimation::make("transform");
    for (double s : {0.1, 1.2, 0.9, 1.0})
        a->keyValues.emplace_back(ui::Transform3D::scale(s, s, 1));
    a->keyTimes = {0, 0.5, 0.8, 1};
    a->duration = 0.3;
    a->fillMode = ui::FillMode::kForwards;
    a->removedOnCompletion = false;
    return a;
}

}  // namespace CAAnimationVodizIva

namespace UIViewExtension {

void setAnchorPointAndKeepFrame(ui::View& view, ui::Point anchor) {
    ui::Layer& layer = view.layer();
    const ui::Size size = view.bounds().size();
    const ui::AffineTransform t = view.transform();
    auto offset = [&](ui::Point a) {
        const ui::Point p{size.width * a.x, size.height * a.y};
        return ui::Point{t.a * p.x + t.c * p.y, t.b * p.x + t.d * p.y};
    };
    const ui::Point oldOffset = offset(layer.anchorPoint());
    const ui::Point newOffset = offset(anchor);
    ui::Point position = layer.position();
    position.x += newOffset.x - oldOffset.x;
    position.y += newOffset.y - oldOffset.y;
    layer.setAnchorPoint(anchor);
    layer.setPosition(position);
}

namespace {
void walk(ui::View& view, int level, const std::function<void(ui::View&, int)>& visit) {
    visit(view, level);
    for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(view.subviews())) {
        walk(*sub, level + 1, visit);
    }
}
}  // namespace

void logViewHierachyTree(ui::View& view, const std::function<void(ui::View&, int)>& visit) {
    if (visit) {
        walk(view, 0, visit);
        return;
    }
    walk(view, 0, [](ui::View& v, int level) {
        std::ostringstream line;
        const ui::Rect f = v.frame();
        line << std::string(2 * static_cast<size_t>(level), ' ') << typeid(v).name() << " (" << f.x
             << ", " << f.y << ", " << f.width << ", " << f.height << ") tag " << v.tag();
        ns::Log::debug(line.str());
    });
}

}  // namespace UIViewExtension

namespace UIViewControllerExtension {

bool isPopped(const ui::ViewController& vc) {
    const ui::NavigationController* nav = vc.navigationController();
    if (!nav) return true;
    const auto& stack = nav->viewControllers();
    return std::none_of(stack.begin(), stack.end(),
                        [&](const auto& entry) { return entry.get() == &vc; });
}

}  // namespace UIViewControllerExtension

QMFlipBarButtonItem::QMFlipBarButtonItem(const std::string& frontText, const std::string& backText,
                                         std::function<void(QMFlipBarButtonItem&)> action,
                                         std::shared_ptr<ui::View> backgroundView)
    : type_(kText), frontText_(frontText), backText_(backText), action_(std::move(action)) {
    build();
    const gfx::Font font = gfx::Font::boldSystem(12);
    button_->titleLabel().setFont(font);
    button_->setTitleColor(ui::Color::white(1), ui::control::kNormal);
    button_->setTitleShadowColor(ui::Color::white(0), ui::control::kNormal);
    button_->titleLabel().setShadowOffset({0, -1});
    const double w = std::max(font.measure(frontText, {300, 0}, gfx::LineBreak::kTail, 1).width,
                              font.measure(backText, {300, 0}, gfx::LineBreak::kTail, 1).width);
    button_->setFrame({0, 0, w + 20, 29});
    showFace(true);
    if (backgroundView) {
        auto container = std::make_shared<ui::View>(button_->bounds());
        container->setBackgroundColor(ui::Color::clear());
        const ui::Rect b = button_->bounds();
        backgroundView->setFrame({2, 2, b.width - 6, b.height - 4});
        container->addSubview(backgroundView);
        container->addSubview(button_);
        item_ = std::make_shared<ui::BarButtonItem>(container);
    } else {
        item_ = std::make_shared<ui::BarButtonItem>(button_);
    }
}

QMFlipBarButtonItem::QMFlipBarButtonItem(std::shared_ptr<gfx::Image> frontImage,
                                         std::shared_ptr<gfx::Image> backImage,
                                         std::function<void(QMFlipBarButtonItem&)> action)
    : type_(kImage),
      frontImage_(std::move(frontImage)),
      backImage_(std::move(backImage)),
      action_(std::move(action)) {
    build();
    const double w = std::max(frontImage_ ? frontImage_->size().width : 0,
                              backImage_ ? backImage_->size().width : 0);
    button_->setFrame({0, 0, w + 20, 29});
    showFace(true);
    item_ = std::make_shared<ui::BarButtonItem>(button_);
}

void QMFlipBarButtonItem::build() {
    button_ = ui::Button::make();
    std::weak_ptr<bool> alive = alive_;
    button_->addTarget(ui::control::kTouchUpInside, [this, alive](ui::Control&) {
        if (!alive.expired()) flip();
    });
}

void QMFlipBarButtonItem::showFace(bool front) {
    if (type_ == kText) {
        button_->setTitle(front ? frontText_ : backText_, ui::control::kNormal);
    } else {
        button_->setImage(front ? frontImage_ : backImage_, ui::control::kNormal);
    }
}

void QMFlipBarButtonItem::flip() {
    if (animating_ || !canFlip) return;
    animating_ = true;
    if (action_) action_(*this);
    const bool toFront = !front_;
    std::weak_ptr<bool> alive = alive_;
    ui::View::transition(
        *button_, kFlipSeconds, toFront ? flipToFrontTransition : flipToBackTransition,
        [this, toFront] { showFace(toFront); },
        [this, alive](bool) {
            if (alive.expired()) return;
            animating_ = false;
            front_ = !front_;
        });
}

void QMFlipBarButtonItem::setFront(bool front, bool animated) {
    if (front == front_ || animating_ || !canFlip) return;
    if (animated) {
        flip();
        return;
    }
    front_ = front;
    showFace(front);
    if (action_) action_(*this);
}

QMSeperatorView::QMSeperatorView(const ui::Rect& frame, unsigned style) : ui::View(frame) {
    setAutoresizingMask(ui::autoresizing::kFlexibleWidth | ui::autoresizing::kFlexibleHeight);
    style_ = ~style;  // so the first setStyle applies
    setStyle(style);
}

void QMSeperatorView::setStyle(unsigned style) {
    if (style == style_) return;
    style_ = style;
    if (style & kGrey) {
        top_ = 0xEEEEF0;
        content_ = 0xE3E4E6;
        bottom_ = 0xC5C5C7;
        topGradient_ = (style & kTopGradient) != 0;
        bottomGradient_ = (style & kBottomGradient) != 0;
    } else {
        top_ = 0xFFFFFF;
        content_ = 0xF2F2F2;
        bottom_ = 0xC5C4C9;
        topGradient_ = bottomGradient_ = false;
    }
    setNeedsDisplay();
}

void QMSeperatorView::draw(gfx::Context& ctx) {
    const ui::Rect b = bounds();
    ctx.setFillColor(ui::Color::hex(content_));
    ctx.fillRect(b);
    const ui::Color dark{197 / 255.0, 197 / 255.0, 199 / 255.0, 1};
    const ui::Color light{227 / 255.0, 228 / 255.0, 230 / 255.0, 1};
    auto line = [&](double y, uint32_t colour) {
        ctx.beginPath();
        ctx.moveTo(0, y);
        ctx.lineTo(b.width, y);
        ctx.setStrokeColor(ui::Color::hex(colour));
        ctx.setLineWidth(1);
        ctx.stroke();
    };
    auto gradient = [&](double from, double to) {
        ctx.save();
        ctx.clipToRect({0, std::min(from, to), b.width, std::abs(to - from)});
        ctx.drawLinearGradient({dark, light}, {0, 1}, {0, from}, {0, to});
        ctx.restore();
    };
    if (topGradient_) {
        gradient(0, 3);
    } else {
        line(0, top_);
    }
    if (bottomGradient_) {
        gradient(b.height, b.height - 3);
    } else {
        line(b.height, bottom_);
    }
}
