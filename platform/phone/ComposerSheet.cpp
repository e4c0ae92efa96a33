#include "platform/phone/ComposerSheet.h"

#include <algorithm>

#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace platform::compose {
namespace {

constexpr double kStatusBarHeight = 20;
constexpr double kBarHeight = 44;
constexpr double kRowHeight = 40;
constexpr double kMargin = 10;
constexpr uint32_t kDefaultBarTint = 0xF7F7F7;
constexpr uint32_t kRule = 0xC8C7CC;
constexpr uint32_t kCaptionGrey = 0x8E8E93;
constexpr uint32_t kActionBlue = 0x007AFF;

std::shared_ptr<ui::Label> label(const ui::Rect& frame, const std::string& text, double size,
                                 uint32_t colour) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    l->setFont(gfx::Font::system(size));
    l->setTextColor(ui::Color::hex(colour));
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

std::shared_ptr<ui::View> rule(double y, double width) {
    auto r = std::make_shared<ui::View>(ui::Rect{0, y, width, 0.5});
    r->setBackgroundColor(ui::Color::hex(kRule));
    return r;
}

// Light bar tints take dark text; dark ones white.
uint32_t textOn(uint32_t tint) {
    const unsigned r = (tint >> 16) & 0xFF, g = (tint >> 8) & 0xFF, b = tint & 0xFF;
    return r * 299 + g * 587 + b * 114 > 128000 ? 0x000000 : 0xFFFFFF;
}

}  // namespace

std::vector<std::string> splitRecipients(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    const auto flush = [&] {
        if (!current.empty()) out.push_back(current);
        current.clear();
    };
    for (size_t i = 0; i < text.size();) {
        static const std::string kSeparators[] = {"、", "，", "；", ",", ";", " "};
        bool separated = false;
        for (const std::string& sep : kSeparators)
            if (text.compare(i, sep.size(), sep) == 0) {
                flush();
                i += sep.size();
                separated = true;
                break;
            }
        if (!separated) current += text[i++];
    }
    flush();
    return out;
}

std::shared_ptr<ui::View> showSheet(
    const SheetContent& content,
    std::function<void(bool send, const std::vector<std::string>& recipients)> answer) {
    ui::Window* window = ui::Window::topmost();
    if (!window) return nullptr;
    const ui::Rect b = window->bounds();
    auto sheet = std::make_shared<ui::View>(b);
    sheet->setBackgroundColor(ui::Color::hex(0xFFFFFF));

    const uint32_t tint = content.barTint.value_or(kDefaultBarTint);
    const uint32_t ink = content.barTint ? textOn(tint) : kActionBlue;
    auto bar = std::make_shared<ui::View>(ui::Rect{0, 0, b.width, kStatusBarHeight + kBarHeight});
    bar->setBackgroundColor(ui::Color::hex(tint));
    sheet->addSubview(bar);
    auto title =
        label({70, kStatusBarHeight, b.width - 140, kBarHeight}, content.title, 17, textOn(tint));
    title->setFont(gfx::Font::boldSystem(17));
    title->setTextAlignment(gfx::TextAlign::kCenter);
    bar->addSubview(title);
    // The recipients' row: typed into; "发送" waits for a recipient, as on the phone.
    std::shared_ptr<ui::TextField> to;
    // Filled once the row is made, below the bar's buttons that read it.
    auto typed = std::make_shared<std::weak_ptr<ui::TextField>>();
    const auto action = [&](const std::string& text, double x, bool send) {
        auto button = std::make_shared<ui::Button>(ui::Rect{x, kStatusBarHeight, 64, kBarHeight});
        button->setTitle(text, ui::control::kNormal);
        button->setTitleColor(ui::Color::hex(ink), ui::control::kNormal);
        button->setTitleColor(ui::Color::hex(ink, 0.4), ui::control::kHighlighted);
        button->setTitleColor(ui::Color::hex(ink, 0.3), ui::control::kDisabled);
        button->titleLabel().setFont(gfx::Font::system(17));
        button->addTarget(ui::control::kTouchUpInside, [answer, send, typed](ui::Control&) {
            if (!answer) return;
            const auto field = typed->lock();
            answer(send, splitRecipients(field ? field->text() : std::string()));
        });
        bar->addSubview(button);
        return button;
    };
    action("取消", 4, false);
    auto sendButton = action("发送", b.width - 68, true);

    double y = kStatusBarHeight + kBarHeight;
    sheet->addSubview(rule(y, b.width));
    for (const auto& [caption, value] : content.rows) {
        sheet->addSubview(label({kMargin, y, 64, kRowHeight}, caption, 15, kCaptionGrey));
        const ui::Rect valueFrame{kMargin + 64, y, b.width - 2 * kMargin - 64, kRowHeight};
        if (!to) {
            to = std::make_shared<ui::TextField>(valueFrame);
            to->setText(value);
            to->setFont(gfx::Font::system(15));
            to->setClearButtonMode(ui::TextField::ViewMode::kWhileEditing);
            to->keyboardType = content.recipients == SheetContent::Recipients::kPhone
                                   ? ui::TextField::KeyboardType::kPhonePad
                                   : ui::TextField::KeyboardType::kEmail;
            sheet->addSubview(to);
        } else {
            auto v = label(valueFrame, value, 15, 0x000000);
            v->setLineBreakMode(gfx::LineBreak::kTail);
            sheet->addSubview(v);
        }
        y += kRowHeight;
        sheet->addSubview(rule(y, b.width));
    }
    if (to) {
        *typed = to;
        std::weak_ptr<ui::Button> weakSend = sendButton;
        const auto follow = [weakSend](ui::Control& c) {
            auto* field = dynamic_cast<ui::TextField*>(&c);
            if (auto button = weakSend.lock(); button && field)
                button->setEnabled(!splitRecipients(field->text()).empty());
        };
        to->addTarget(ui::control::kEditingChanged, follow);
        follow(*to);
    }
    auto body = label({kMargin, y + kMargin, b.width - 2 * kMargin, b.height - y - 2 * kMargin},
                      content.body, 15, 0x000000);
    body->setNumberOfLines(0);
    body->setLineBreakMode(gfx::LineBreak::kCharWrap);
    const ui::Size fits = body->sizeThatFits({body->frame().width, body->frame().height});
    body->setFrame({kMargin, y + kMargin, body->frame().width,
                    std::min(fits.height, b.height - y - 2 * kMargin)});
    sheet->addSubview(body);
    window->addSubview(sheet);
    return sheet;
}

}  // namespace platform::compose
