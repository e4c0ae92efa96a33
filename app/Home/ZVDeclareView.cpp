#include "app/Home/ZVDeclareView.h"

#include "app/Home/ZVAboutViewController.h"
#include "platform/ns/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

std::string ZVDeclareView::declarationText() {
    return std::string("1.") + ZVAboutViewController::kProductName +
           "提供的所有信息仅供您出行参考，本产品不对任何可能的信息错误负责，因此请不要作为您出行的"
           "唯一"
           "依据。驾车行驶过程中请以实际道路情况为准。\n\n"
           "2. 本软件完全免费，使用过程中可能会产生网络费用，该费用由您的网络运营商收取。\n\n"
           "3. 您在驾车行驶过程中，请避免操作本产品，以免发生人身危险。\n\n"
           "4. "
           "驾车行驶过程中请以实际道路情况为准，因违反交通法规及上述忠告而发生的一切损失，本产品不"
           "承担任何责任。\n\n"
           "5. "
           "为了尽可能给您提供及时准确的导航服务，本产品在您使用导航的过程中，将获取必要的行驶路径"
           "信息，我们尊重您的隐私安全，绝对不会公开、修改、透露用户隐私信息。";
}

void ZVDeclareView::loadView() {
    ZVBaseViewController::loadView();
    const double screenHeight = ns::Device::current().screen.height;
    // Below the status bar and the navigation bar, with margins of 10.
    textView_ = std::make_shared<ui::TextView>(ui::Rect{24, 10, 272, screenHeight - 20 - 44 - 10});
    textView_->setUserInteractionEnabled(false);
    textView_->setEditable(false);
    textView_->setFont(gfx::Font::system(14));
    textView_->setTextColor(ui::Color::hex(0x000000));
    textView_->setTextAlignment(gfx::TextAlign::kLeft);
    textView_->setBackgroundColor(ui::Color::clear());
    textView_->setText(declarationText());
    view()->addSubview(textView_);
}

void ZVDeclareView::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    setCaption(kCaption);
}

void ZVDeclareView::navigationBack() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}
