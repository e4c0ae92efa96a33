#include "tools/demo/DemoKit.h"

#include <memory>
#include <string>

#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVProgressBar.h"
#include "app/Kit/ZVTabBar.h"
#include "app/Kit/ZVToastView.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"

namespace {

struct DemoScreen : ZVBaseViewController {
    void viewDidLoad() override {
        auto text = std::make_shared<ui::Label>(ui::Rect{20, 40, 280, 60});
        text->setText("路况良好，预计 25 分钟到达公司");
        text->setNumberOfLines(0);
        text->setBackgroundColor(ui::Color::clear());
        view()->addSubview(text);
    }
};

void settle(double seconds) {
    ns::RunLoop::main().runFor(seconds);
}

void write(ui::Window& window, const std::filesystem::path& out, const std::string& name,
           std::ostream& log) {
    const auto file = out / ("ui-kit-" + name + ".png");
    log << (window.writeSnapshot(file.string(), 2) ? "wrote " : "could not write ")
        << file.filename().string() << "\n";
}

}  // namespace

void demoKit(const std::filesystem::path& out, std::ostream& log) {
    // The animations run on the manual clock, so the pictures do not wait on real time.
    ns::ManualClock::install();
    ns::Device device;
    device.screen = {320, 480};
    device.scale = 2;
    ns::test::setDevice(device);

    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto& navigator = ui::Navigator::shared();
    navigator.setWindow(window);
    navigator.map("Zuvo://demo",
                  [](const ui::URLMatch&) { return std::make_shared<DemoScreen>(); });
    navigator.map("Zuvo://settings",
                  [](const ui::URLMatch&) { return std::make_shared<DemoScreen>(); });
    openURL("Zuvo://demo", std::nullopt);
    auto screen =
        std::dynamic_pointer_cast<ZVBaseViewController>(openURL("Zuvo://settings", std::nullopt));
    screen->setCaption("设置");
    settle(0.6);
    ZVToastView::showToast("保存成功", 5, {0, 0});
    settle(0.6);
    write(*window, out, "base-screen", log);
    ZVToastView::hideToast();

    auto alert = ZVAlertView::alertViewWithTitle("提示", "确定要清除全部搜索历史吗？", {}, "取消",
                                                 std::string("确定"));
    alert->show();
    settle(0.8);
    write(*window, out, "alert", log);
    alert->dismiss();
    settle(0.1);

    auto progress = std::make_shared<ZVProgressView>("正在同步收藏");
    progress->setDescription("已上传 6/10 个收藏夹");
    progress->showAnimated(true);
    progress->setProgress(0.6f);
    progress->progressBar().startGradualChange();
    settle(0.8);
    write(*window, out, "progress", log);
    progress->progressBar().stopGradualChange();
    progress->dismissAnimated(false, nullptr);

    // A list screen's bottom bar, as the favourites screen sets it up: background first.
    const ui::Rect content = screen->view()->bounds();
    auto tabBar = std::make_shared<ZVTabBar>(ui::Rect{0, content.height - 49, content.width, 49});
    tabBar->setBackgroundImage(gfx::Image::named("tabbar.png"));
    tabBar->setLeftImage(gfx::Image::named("tab_sync.png"));
    tabBar->setMiddleImage(gfx::Image::named("tab_add.png"));
    tabBar->setRightImage(gfx::Image::named("tab_edit.png"));
    screen->view()->addSubview(tabBar);
    settle(0.1);
    write(*window, out, "tab-bar", log);

    navigator.reset();
    ns::RunLoop::main().reset();
    ns::ManualClock::uninstall();
}
