#include "app/Kit/ZVPlaceholderViewController.h"

#include <memory>

#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

ZVPlaceholderViewController::ZVPlaceholderViewController(std::string screenName,
                                                         std::string caption)
    : screenName_(std::move(screenName)) {
    setCaption(caption.empty() ? screenName_ : caption);
}

void ZVPlaceholderViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    const ui::Rect bounds = view()->bounds();
    auto note =
        std::make_shared<ui::Label>(ui::Rect{20, bounds.height / 2 - 40, bounds.width - 40, 80});
    note->setBackgroundColor(ui::Color::clear());
    note->setFont(gfx::Font::system(16));
    note->setTextAlignment(gfx::TextAlign::kCenter);
    note->setNumberOfLines(2);
    note->setText(std::string(kNotBuiltText) + "\n" + screenName_);
    view()->addSubview(note);
}

void ZVPlaceholderViewController::navigationBack() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}
