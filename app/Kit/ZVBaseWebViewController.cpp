#include "app/Kit/ZVBaseWebViewController.h"

#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Image.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {
constexpr const char* kBarImage = "navibar_green.png";
constexpr const char* kBackImage = "navi_back.png";
const ui::Rect kBackFrame{8, 8, 50, 29};
}  // namespace

void ZVBaseWebViewController::viewDidLoad() {
    ui::WebController::viewDidLoad();
    setupNavigationBar();
    view()->setBackgroundColor(ZVStyleSheet::globalSheet()->faceTinColor());
}

void ZVBaseWebViewController::viewWillAppear(bool animated) {
    ui::WebController::viewWillAppear(animated);
    setupNavigationBar();
}

void ZVBaseWebViewController::setupNavigationBar() {
    auto* nav = navigationController();
    if (nav) nav->navigationBar().setBackgroundImage(gfx::Image::named(kBarImage));
    // The button holds the screen weakly, so a bar that outlives the screen calls nothing.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto back = UIButtonExtentions::whiteGreenButtonWithImage(kBackImage, kBackImage, [this, weak] {
        if (weak.lock()) navigationBack();
    });
    back->setFrame(kBackFrame);
    back->setAutoresizingMask(ui::autoresizing::kFlexibleWidth);
    navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(back));
    if (nav) {
        nav->setNavigationBarHidden(false, false);
        nav->navigationBar().setAlpha(1);
    }
}

void ZVBaseWebViewController::setCaption(const std::string& caption) {
    if (caption != caption_) caption_ = caption;
    auto sheet = ZVStyleSheet::globalSheet();
    auto& item = navigationItem();
    if (!item.titleView()) {
        const double width = view()->bounds().width;
        const double height = ui::NavigationBar::kHeight;
        const auto font = sheet->boldMiddleTextFont();
        const ui::Size fit = font.measure(caption_, {width, height}, gfx::LineBreak::kTail, 1);
        auto label =
            std::make_shared<ui::Label>(ui::Rect{(width - fit.width) / 2, 0, fit.width, height});
        label->setBackgroundColor(ui::Color::clear());
        label->setTextColor(sheet->naviTitleColor());
        label->setFont(font);
        label->setTextAlignment(gfx::TextAlign::kCenter);
        item.setTitleView(label);
    }
    if (auto* label = dynamic_cast<ui::Label*>(item.titleView().get())) label->setText(caption_);
}
