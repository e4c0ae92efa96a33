#include "app/Home/ZVCommonAddressDeletePromptView.h"

#include "Common/UI/UIKitExtensions.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"

ZVCommonAddressDeletePromptView::ZVCommonAddressDeletePromptView(const ui::Rect&)
    : ZVCommonAddressDeletePromptView(UIImageCommonExtension::imageWithName(kImageName)) {}

ZVCommonAddressDeletePromptView::ZVCommonAddressDeletePromptView(std::shared_ptr<gfx::Image> image)
    : ui::ImageView(std::move(image)) {
    setFrame(ui::Screen::main().applicationFrame());
    setUserInteractionEnabled(true);
    setAlpha(1);
}

void ZVCommonAddressDeletePromptView::show() {
    if (auto* window = ui::Navigator::shared().window()) window->addSubview(shared_from_this());
}

void ZVCommonAddressDeletePromptView::hide() {
    auto self = shared_from_this();
    ui::View::animate(
        kHideSeconds, [self] { self->setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}

void ZVCommonAddressDeletePromptView::touchesBegan(const ui::Touches& touches) {
    ui::ImageView::touchesBegan(touches);
    hide();
}
