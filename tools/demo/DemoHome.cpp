#include "tools/demo/DemoHome.h"

#include <memory>
#include <string>

#include "app/Home/ZVCommonUseAddressButton.h"
#include "app/Home/ZVCompositeTrafficView.h"
#include "app/Home/ZVNewWeatherView.h"
#include "app/Queries/ZVWeather.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Window.h"

namespace {

std::shared_ptr<DriveNavigationTrafficSegment> span(int jam, double metres) {
    auto s = std::make_shared<DriveNavigationTrafficSegment>();
    s->jamLevel = jam;
    s->length = metres;
    return s;
}

std::shared_ptr<ZVCommonUseAddressButton> button(ui::Window& window, const std::string& name,
                                                 const std::string& address, double y) {
    auto b = ZVCommonUseAddressButton::commonUseAddressButton();
    b->name = name;
    b->address = address;
    b->setFrame({0, y, ZVCommonUseAddressButton::kWidth, ZVCommonUseAddressButton::kHeight});
    window.addSubview(b);
    b->reset();
    return b;
}

std::shared_ptr<ZVCompositeTrafficView> card(ui::Window& window, const ui::View& below) {
    auto c = std::make_shared<ZVCompositeTrafficView>();
    c->setTrueOrigin({80, below.frame().y});
    window.insertSubviewBelow(c, &below);
    c->pulloutAnimated(true, {});
    return c;
}

}  // namespace

void demoHome(const std::filesystem::path& out, std::ostream& log) {
    ns::ManualClock::install();
    ns::Device device;
    device.screen = {320, 480};
    device.scale = 2;
    ns::test::setDevice(device);
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    window->setBackgroundColor(ui::Color::hex(0xEFE9DC));
    window->makeKeyAndVisible();

    auto weatherCard = std::make_shared<ZVNewWeatherView>();
    auto weather = std::make_shared<ZVWeather>();
    weather->lowestTemperature = 15.2f;
    weather->highestTemperature = 26.6f;
    weather->weatherDescription = "多云转晴";
    weather->washIndicator = "适合洗车";
    weatherCard->setWeather(weather);
    window->addSubview(weatherCard);

    auto home = button(*window, "回 家", "朝阳区建国路88号", 150);
    auto office = button(*window, "去公司", "海淀区中关村大街27号", 216);
    auto recent = button(*window, "国家图书馆", "海淀区中关村南大街33号国家图书馆", 282);
    auto near = button(*window, "西单", "西城区西单北大街", 348);

    auto route = std::make_shared<DriveNavigationInfo>();
    route->distance = 12400;
    route->route = std::make_shared<DriveNavigationRoute>();
    route->route->time = 25 * 60;
    route->route->distance = 12400;
    auto homeCard = card(*window, *home);
    homeCard->setRouteInfo(route);
    homeCard->setTrafficInfo(ZVTrafficView::verifiedTrafficInfo(
        {span(1, 5200), span(2, 2100), span(3, 1600), span(1, 2500), span(0, 1000)}));
    homeCard->flyInWithCompletionBlock({});

    auto officeCard = card(*window, *office);
    officeCard->showStaticLoading();
    officeCard->startLoading();

    auto nearCard = card(*window, *near);
    nearCard->setMessage("你就在附近哦~");

    // Settled: the cards are out, the time has flown in, the loading bar is mid-ripple.
    ns::RunLoop::main().runFor(1.5);
    recent->setBackgroundColor(ZVCommonUseAddressButton::kPressed, false);
    recent->pulloutAnimatedCompletion({});
    ns::RunLoop::main().runFor(0.5);

    const auto file = out / "app-home-cards.png";
    log << (window->writeSnapshot(file.string(), 2) ? "wrote " : "could not write ")
        << file.filename().string() << "\n";
    officeCard->stopAndRemoveLoadingView();
}
