#include "app/Favourites/ZVFavouriteRenameView.h"

#include <algorithm>

#include "Common/Log/WebLogger.h"
#include "Common/Model/ZVFavourite.h"
#include "Common/UI/UIKitExtensions.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Kit/CAAnimationZuvo.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVKitHelpers.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Kit/ZVToastView.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kEventNameChanged = 258;
constexpr int kEventCleared = 259;
constexpr int kEventOK = 260;
constexpr int kEventCancelled = 261;

constexpr uint32_t kPanelColor = 0x806952;
constexpr double kPanelCornerRadius = 20;
constexpr double kPanelMargin = 20;
constexpr double kTallScreenHeight = 568;
constexpr double kTallScreenTop = 45;
constexpr double kBackAlpha = 0.7;
constexpr double kInputInset = 20;
constexpr int kInputLeftCap = 22;
constexpr double kKeyboardSlideSeconds = 0.3;

void logEvent(int event) {
    WebLogger::ZuvoLogger().sendEvenLogWithParam(event);
}

void post(const char* name) {
    ns::NotificationCenter::defaultCenter().post(name);
}

}  // namespace

// The field's questions, answered by the pop-up that owns this forwarder.
class ZVFavouriteRenameView::InputDelegate : public ui::TextFieldDelegate {
  public:
    explicit InputDelegate(ZVFavouriteRenameView& owner) : owner_(owner) {}
    bool shouldChangeCharacters(ui::TextField& field, size_t, size_t length,
                                const std::string& replacement) override {
        if (auto d = owner_.delegate()) d->inputTextShouldChangeCharacters();
        // A paste that would not fit is refused whole, not cut.
        return ns::text::utf16Length(field.text()) - length + ns::text::utf16Length(replacement) <=
               kMaxNameLength;
    }
    bool shouldClear(ui::TextField&) override {
        logEvent(kEventCleared);
        if (auto d = owner_.delegate()) d->inputTextShouldClear();
        return true;
    }
    bool shouldReturn(ui::TextField&) override {
        owner_.ok();
        return true;
    }

  private:
    ZVFavouriteRenameView& owner_;
};

ZVFavouriteRenameView::ZVFavouriteRenameView(std::shared_ptr<ZVFavourite> favourite,
                                             const std::string& caption,
                                             std::optional<std::string> text)
    : ui::View(ui::Screen::main().bounds()),
      favourite_(std::move(favourite)),
      caption_(caption),
      text_(std::move(text)) {
    build();
}

ZVFavouriteRenameView::ZVFavouriteRenameView()
    : ZVFavouriteRenameView(ui::Screen::main().bounds()) {}

ZVFavouriteRenameView::ZVFavouriteRenameView(const ui::Rect& frame) : ui::View(frame) {
    build();
}

ZVFavouriteRenameView::~ZVFavouriteRenameView() {
    for (auto token : keyboardObservers_) ns::NotificationCenter::defaultCenter().remove(token);
}

void ZVFavouriteRenameView::build() {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);

    backView_ = std::make_shared<ui::View>(bounds());
    backView_->setBackgroundColor(ui::Color::clear());
    backView_->setAlpha(kBackAlpha);
    addSubview(backView_);

    baseView_ = std::make_shared<ui::View>(ui::Rect{});
    baseView_->setBackgroundColor(UIColorExtenstion::colorWithHexValue(kPanelColor, 1));
    baseView_->layer().setCornerRadius(kPanelCornerRadius);
    baseView_->setUserInteractionEnabled(true);
    addSubview(baseView_);

    const auto sheet = ZVStyleSheet::globalSheet();
    textField_ = std::make_shared<ZVInsetsTextField>();
    if (auto background = gfx::Image::named("textfield.png"))
        textField_->setBackground(background->stretchable(kInputLeftCap, 0));
    textField_->setPlaceholder(kPlaceholder);
    textField_->insetText = kInputInset;
    textField_->insetPlaceHolder = kInputInset;
    textField_->returnKeyType = ui::TextField::ReturnKey::kDone;
    textField_->setClearButtonMode(ui::TextField::ViewMode::kWhileEditing);
    textField_->setFont(sheet->smallTextFont());
    textField_->setTextColor(sheet->blackTextColor());
    inputDelegate_ = std::make_shared<InputDelegate>(*this);
    textField_->setDelegate(inputDelegate_);
    showTextInField();
    baseView_->addSubview(textField_);

    captionLabel_ = std::make_shared<ui::Label>();
    captionLabel_->setBackgroundColor(ui::Color::clear());
    captionLabel_->setTextAlignment(gfx::TextAlign::kCenter);
    captionLabel_->setFont(gfx::Font::system(20));
    captionLabel_->setTextColor(ui::Color::white(1));
    captionLabel_->setLineBreakMode(gfx::LineBreak::kTail);
    captionLabel_->setText(caption_);
    baseView_->addSubview(captionLabel_);

    // The pop-up owns its buttons, so the plain pointer never outlives it.
    btnOK_ = UIButtonExtentions::whiteBrownButtonWithTitle("确 定", [this] { ok(); });
    btnCancel_ = UIButtonExtentions::whiteBrownButtonWithTitle("取 消", [this] { cancel(); });
    baseView_->addSubview(btnOK_);
    baseView_->addSubview(btnCancel_);

    auto& center = ns::NotificationCenter::defaultCenter();
    keyboardObservers_.push_back(center.addObserver(ns::notify::kKeyboardWillShow, nullptr,
                                                    [this](const auto&) { keyboardWillShow(); }));
    setNeedsLayout();
}

void ZVFavouriteRenameView::showTextInField() {
    if (text_) {
        textField_->setText(*text_);
    } else {
        textField_->setText(favourite_ ? favourite_->caption : std::string());
    }
}

void ZVFavouriteRenameView::setFavourite(std::shared_ptr<ZVFavourite> favourite) {
    if (favourite == favourite_) return;
    favourite_ = std::move(favourite);
    showTextInField();
    setNeedsLayout();
}

void ZVFavouriteRenameView::setCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    captionLabel_->setText(caption_);
    setNeedsLayout();
}

void ZVFavouriteRenameView::setText(const std::optional<std::string>& text) {
    if (text == text_) return;
    text_ = text;
    showTextInField();
    setNeedsLayout();
}

void ZVFavouriteRenameView::layoutSubviews() {
    const ui::Rect b = bounds();
    backView_->setFrame(b);
    const double toolbar = ui::Toolbar::kHeight;
    const bool tall = ui::Screen::main().bounds().height == kTallScreenHeight;
    const double top = toolbar + (tall ? kTallScreenTop : kPanelMargin);
    const double room = b.height - (toolbar + kPanelMargin) - ui::Keyboard::height() - kPanelMargin;
    baseView_->setFrame(
        {kPanelMargin, top, b.width - 2 * kPanelMargin, std::min(room, kMaxPanelHeight)});
    const ui::Rect panel = baseView_->frame();

    const ui::Size title = captionLabel_->sizeThatFits({panel.width, panel.height});
    const double titleWidth = std::min(title.width, panel.width);
    captionLabel_->setFrame({(panel.width - titleWidth) / 2, 5, titleWidth, title.height});
    const ui::Rect t = captionLabel_->frame();
    textField_->setFrame({10, t.y + t.height + 20, panel.width - 20, kInputHeight});

    const double half = panel.width / 2;
    const double buttonTop = panel.height - kButtonHeight - 20;
    btnCancel_->setFrame({(half - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight});
    btnOK_->setFrame({half + (half - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight});
    layouted_ = true;
}

void ZVFavouriteRenameView::keyboardWillShow() {
    if (!layouted_) return;
    const ui::Rect b = bounds();
    const double toolbar = ui::Toolbar::kHeight;
    const ui::Rect to{kPanelMargin, toolbar + kPanelMargin, b.width - 2 * kPanelMargin,
                      b.height - (toolbar + kPanelMargin) - ui::Keyboard::height() - kPanelMargin};
    auto panel = baseView_;
    ui::View::animate(kKeyboardSlideSeconds, [panel, to] { panel->setFrame(to); });
}

void ZVFavouriteRenameView::show() {
    hide();
    auto* window = ui::Navigator::shared().window();
    if (!window) return;
    // A pop-up shown again after it closed comes back whole, not faded out.
    baseView_->setAlpha(1);
    window->addSubview(shared_from_this());
    baseView_->layer().add(CAAnimationZuvo::ZuvoPopupAnimation(), kPopupAnimationKey);
    textField_->becomeFirstResponder();
    post(kZVAlertStopControlHideNotification);
}

void ZVFavouriteRenameView::hide() {
    baseView_->layer().remove(kPopupAnimationKey);
    removeFromSuperview();
}

void ZVFavouriteRenameView::ok() {
    const std::string typed = textField_->text();
    if (!text_ || typed != *text_) logEvent(kEventNameChanged);
    logEvent(kEventOK);
    setText(stringByEliminateEmoji(typed));
    if (text_->empty()) {
        textField_->resignFirstResponder();
        ZVToastView::showToast(kEmptyNameText, kEmptyNameToastSeconds, {0, 0});
        return;
    }
    // Kept alive through the delegate's call, which may drop its own reference.
    auto self = shared_from_this();
    if (favourite_) favourite_->caption = *text_;
    if (auto d = delegate()) d->completeRenameFavourite(favourite_);
    close();
}

void ZVFavouriteRenameView::cancel() {
    logEvent(kEventCancelled);
    auto self = shared_from_this();
    if (auto d = delegate()) d->cancelRenameFavourite(favourite_);
    close();
}

void ZVFavouriteRenameView::close() {
    textField_->resignFirstResponder();
    auto self = std::static_pointer_cast<ZVFavouriteRenameView>(shared_from_this());
    ui::View::animate(
        kCloseSeconds,
        [self] {
            self->backView_->setBackgroundColor(ui::Color::clear());
            self->baseView_->layer().add(CAAnimationZuvo::ZuvoPopDownAnimation(),
                                         kPopdownAnimationKey);
            self->baseView_->setAlpha(0);
        },
        // The animation lives on a layer of this view: holding the view from it would keep
        // both alive forever when the window goes before the animation ends.
        [weak = std::weak_ptr<ZVFavouriteRenameView>(self)](bool) {
            post(kZVAlertStartControlHideNotification);
            if (auto view = weak.lock()) view->removeFromSuperview();
        });
}
