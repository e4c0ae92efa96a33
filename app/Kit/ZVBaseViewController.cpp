#include "app/Kit/ZVBaseViewController.h"

#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Notification.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr const char* kDefaultBarImage = "navibar_green.png";
constexpr const char* kBackImage = "navi_back.png";
const ui::Rect kBackFrame{8, 8, 50, 29};

ui::NavigationBar* barOf(const ui::ViewController& vc) {
    auto* nav = vc.navigationController();
    return nav ? &nav->navigationBar() : nullptr;
}

// Where the bar cannot take a picture, a view of the screen's own lies behind its items. The
// screen base refreshes an existing one; the table and web bases keep the one they find.
struct Fallback {
    int tag;
    bool refreshes;
};

void setBarPicture(ui::NavigationBar& bar, std::shared_ptr<gfx::Image> picture, Fallback fb) {
    if (ui::NavigationBar::offersBackgroundImages()) {
        bar.setBackgroundImage(std::move(picture));
        return;
    }
    if (auto* found = bar.viewWithTag(fb.tag); found && found != &bar) {
        if (!fb.refreshes) return;
        bar.sendSubviewToBack(found);
        if (auto* view = dynamic_cast<ui::ImageView*>(found)) view->setImage(std::move(picture));
        return;
    }
    auto view = std::make_shared<ui::ImageView>(std::move(picture));
    view->setTag(fb.tag);
    view->setFrame(bar.bounds());
    bar.insertSubview(view, 0);
}

void installBar(ui::ViewController& vc, NavigationAction& actions,
                std::shared_ptr<gfx::Image> picture, Fallback fallback) {
    if (auto* bar = barOf(vc)) setBarPicture(*bar, std::move(picture), fallback);
    // The button outlives no screen: it holds the screen weakly.
    std::weak_ptr<ui::ViewController> weak = vc.shared_from_this();
    auto back =
        UIButtonExtentions::whiteGreenButtonWithImage(kBackImage, kBackImage, [weak, &actions] {
            if (auto alive = weak.lock()) actions.navigationBack();
        });
    back->setFrame(kBackFrame);
    back->setAutoresizingMask(ui::autoresizing::kFlexibleWidth);
    vc.navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(back));
}

void showBar(ui::ViewController& vc) {
    auto* nav = vc.navigationController();
    if (!nav) return;
    nav->setNavigationBarHidden(false, false);
    nav->navigationBar().setAlpha(1);
}

// The title label is sized once, for the first caption: later ones reuse its width.
void applyCaption(ui::ViewController& vc, const std::string& caption) {
    auto sheet = ZVStyleSheet::globalSheet();
    auto& item = vc.navigationItem();
    if (!item.titleView()) {
        auto* bar = barOf(vc);
        ui::Size barSize =
            bar ? bar->bounds().size()
                : ui::Size{ui::Screen::main().bounds().width, ui::NavigationBar::kHeight};
        auto font = sheet->boldMiddleTextFont();
        ui::Size fit = font.measure(caption, barSize, gfx::LineBreak::kTail, 1);
        auto label = std::make_shared<ui::Label>(
            ui::Rect{(barSize.width - fit.width) / 2, 0, fit.width, barSize.height});
        label->setBackgroundColor(ui::Color::clear());
        label->setTextColor(sheet->naviTitleColor());
        label->setFont(font);
        label->setTextAlignment(gfx::TextAlign::kCenter);
        item.setTitleView(label);
    }
    if (auto* label = dynamic_cast<ui::Label*>(item.titleView().get())) label->setText(caption);
}

}  // namespace

std::shared_ptr<ui::ViewController> openURL(const std::string& path,
                                            const std::optional<ui::URLQuery>& query) {
    ui::URLAction action;
    action.path = path;
    if (query) action.query = *query;
    action.animated = true;
    return ui::Navigator::shared().open(action);
}

void ZVBaseViewController::loadView() {
    ui::ViewController::loadView();
    navbarImage_ = gfx::Image::named(kDefaultBarImage);
    setupNavigationBar();
    showBar(*this);
    view()->setBackgroundColor(ZVStyleSheet::globalSheet()->faceTinColor());
}

void ZVBaseViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    setupNavigationBar();
    showBar(*this);
    if (auto* bar = barOf(*this)) bar->setBackgroundColor(ui::Color::clear());
}

void ZVBaseViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    ns::NotificationCenter::defaultCenter().post(kZVBaseViewControllerWillDisappearNotification);
}

void ZVBaseViewController::setupNavigationBar() {
    installBar(*this, *this, navbarImage_, {kBaseBarBackgroundTag, true});
}

void ZVBaseViewController::setCaption(const std::string& caption) {
    caption_ = caption;
    applyCaption(*this, caption_);
}

void ZVBaseViewController::slideOutNavigationBarAnnimated(bool animated,
                                                          std::function<void()> completion) {
    slideBlock_ = std::move(completion);
    slided_ = true;
    auto* nav = navigationController();
    if (!nav) return;
    if (!animated) {
        nav->setNavigationBarHidden(true, false);
        return;
    }
    auto& bar = nav->navigationBar();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::View::animate(
        kSlideOutSeconds, 0, ui::animation::kCurveEaseInOut,
        [&bar] {
            ui::Rect f = bar.frame();
            f.y -= f.height;
            bar.setFrame(f);
        },
        [weak, this](bool) {
            if (weak.lock()) slideOutCompletion();
        });
}

void ZVBaseViewController::slideInNaivgationBarAnnimated(bool animated,
                                                         std::function<void()> completion) {
    slideBlock_ = std::move(completion);
    slided_ = false;
    auto* nav = navigationController();
    if (!nav) return;
    if (!animated) {
        nav->setNavigationBarHidden(false, false);
        return;
    }
    auto& bar = nav->navigationBar();
    bar.setAlpha(1);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::View::animate(
        kSlideInSeconds, 0, ui::animation::kCurveEaseInOut,
        [&bar] {
            ui::Rect f = bar.frame();
            f.y = kBarTopAfterSlideIn;
            bar.setFrame(f);
        },
        [weak, this](bool) {
            if (weak.lock()) slideInCompletion();
        });
}

void ZVBaseViewController::slideOutCompletion() {
    if (slideBlock_) slideBlock_();
    if (auto* bar = barOf(*this)) bar->setAlpha(0);
}

void ZVBaseViewController::slideInCompletion() {
    if (slideBlock_) slideBlock_();
    if (auto* bar = barOf(*this)) bar->setAlpha(1);
}

void ZVBaseTableViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setupNavigationBar();
    showBar(*this);
    view()->setBackgroundColor(ZVStyleSheet::globalSheet()->faceTinColor());
}

void ZVBaseTableViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    setupNavigationBar();
    showBar(*this);
}

void ZVBaseTableViewController::setupNavigationBar() {
    installBar(*this, *this, gfx::Image::named(kDefaultBarImage), {kTableBarBackgroundTag, false});
}

void ZVBaseTableViewController::setCaption(const std::string& caption) {
    caption_ = caption;
    applyCaption(*this, caption_);
}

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
    installBar(*this, *this, gfx::Image::named(kDefaultBarImage), {kWebBarBackgroundTag, false});
    showBar(*this);
}

void ZVBaseWebViewController::setCaption(const std::string& caption) {
    caption_ = caption;
    applyCaption(*this, caption_);
}
