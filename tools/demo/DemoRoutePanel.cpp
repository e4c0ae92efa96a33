#include "tools/demo/DemoRoutePanel.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Kit/ZVStyleSheet.h"
#include "app/Route/ZVChargeViews.h"
#include "app/Route/ZVDriveInfoViewController.h"
#include "app/Route/ZVMoveView.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/Window.h"

namespace {

ZVRouteSummaryInfoPtr summary(const std::string& id, unsigned long seconds, unsigned long metres,
                              int charge) {
    auto s = std::make_shared<ZVRouteSummaryInfo>();
    s->routeId = id;
    s->time = seconds * 1000;
    s->distance = metres;
    s->charge = charge;
    return s;
}

DriveNavigationStepPtr step(int index, const std::string& desc,
                            std::vector<DriveNavigationStepPtr> subs = {}) {
    auto s = std::make_shared<DriveNavigationStep>();
    s->index = index;
    s->desc = desc;
    s->steps = std::move(subs);
    return s;
}

DriveNavigationTagPtr toll(const char* caption, const char* from, float price, float km) {
    auto t = std::make_shared<DriveNavigationTag>();
    t->caption = caption;
    t->tollStartName = from;
    t->price = price;
    t->distance = km;
    return t;
}

DriveNavigationInfoPtr route() {
    auto r = std::make_shared<DriveNavigationInfo>();
    r->routeId = "demo-route";
    r->start = "我的位置";
    r->end = "秦皇岛站";
    r->tactic = 4;
    r->charge = 15;
    r->chargeCount = 2;
    r->steps = {step(1, "从起点向[正东方向]出发，沿[长安街]行驶800米"),
                step(2, "右转进入[东三环中路]，行驶2.1公里"),
                step(3, "",
                     {step(1, "靠左进入[京沈高速]"), step(2, "沿[京沈高速]行驶270公里"),
                      step(3, "从[秦皇岛]出口离开")}),
                step(4, "到达[秦皇岛站]")};
    r->steps[2]->steps[1]->tags = {toll("京沈高速收费站", "北京东", 10, 88),
                                   toll("山海关收费站", "秦皇岛", 5, 120)};
    r->route = std::make_shared<DriveNavigationRoute>();
    return r;
}

void settle(double seconds) {
    ns::RunLoop::main().runFor(seconds);
}

void write(ui::Window& window, const std::filesystem::path& out, const std::string& name,
           std::ostream& log) {
    const auto file = out / ("route-panel-" + name + ".png");
    log << (window.writeSnapshot(file.string(), 2) ? "wrote " : "could not write ")
        << file.filename().string() << "\n";
}

}  // namespace

void demoRoutePanel(const std::filesystem::path& out, std::ostream& log) {
    const std::filesystem::path home = out / "route-panel-home";
    std::filesystem::remove_all(home);
    const char* previous = std::getenv("ZUVO_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("ZUVO_HOME", home.c_str(), 1);
    ns::paths::ensureSandbox();
    ns::ManualClock::install();
    ns::Device device;
    device.screen = {320, 568};
    device.scale = 2;
    ns::test::setDevice(device);
    ui::StyleSheet::setGlobal(std::make_shared<ZVStyleSheet>());

    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    window->setBackgroundColor(ui::Color::hex(0xdfe6d8));
    window->makeKeyAndVisible();
    ui::Navigator::shared().setWindow(window);
    auto parent = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 568});
    parent->setBackgroundColor(ui::Color::hex(0xdfe6d8));
    window->addSubview(parent);

    int rows = 0;
    {
        auto panel = std::make_shared<ZVDriveInfoViewController>();
        panel->showRouteSummaryInfo(
            {summary("demo-route", 1500, 1250, 0), summary("demo-b", 3630, 1050, 0),
             summary("demo-c", 86400, 150000, 15)},
            route(), nullptr, parent.get(), true, true);
        settle(0.5);
        rows = panel->rowCount();
        write(*window, out, "closed", log);
        auto& expandable = *panel->infoTableViewController()->expandableView();
        expandable.changeToHeight(330, true);
        settle(0.5);
        write(*window, out, "half-open", log);
        panel->swipUp();
        settle(0.5);
        write(*window, out, "open", log);
        panel->shrinkToMinHeightAnimated(true);
        settle(0.5);
        panel->chargeInfoButtonClicked();
        settle(0.5);
        write(*window, out, "toll", log);
        for (const auto& v : window->subviews())
            if (auto* card = dynamic_cast<ZVNewChargeView*>(v.get())) card->dismiss();
        settle(1);
        panel->removeSummaryViewAnimated(false);
    }

    auto list = ZVMoveView::initWithFrame({0, 568, 320, 568});
    std::vector<QueryRecommendDetailPtr> places;
    for (const char* name : {"秦皇岛站", "秦皇岛北站", "秦皇岛汽车站", "秦皇岛港"}) {
        auto p = std::make_shared<QueryRecommendDetail>();
        p->name = name;
        p->city = "秦皇岛";
        p->province = "河北";
        places.push_back(p);
    }
    list->moveUpInView(*parent, &places, true, nullptr);
    settle(1);
    write(*window, out, "candidates", log);
    log << "route panel: three route tabs, " << rows << " table rows, a two-station toll card and "
        << places.size() << " candidates\n";

    ui::Navigator::shared().reset();
    if (previous)
        ::setenv("ZUVO_HOME", saved.c_str(), 1);
    else
        ::unsetenv("ZUVO_HOME");
}
