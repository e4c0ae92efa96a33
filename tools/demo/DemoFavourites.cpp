#include "tools/demo/DemoFavourites.h"

#include <memory>
#include <string>

#include "app/Favourites/Screen/ZVFavouritesViewController.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVBaseViewController.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"

namespace {

void save(const std::string& name, const std::string& address, double x, double y) {
    ZVFavouritePoi p;
    p.dataId = "demo-" + name;
    p.caption = name;
    p.address = address;
    p.longitude = x;
    p.latitude = y;
    ZVFavouritesManager::sharedInstance().addFavourite(*p.favourite());
}

void myPlace(int placeType, const std::string& address, double x, double y) {
    auto p = std::make_shared<ZVFavouriteMyPlace>();
    p->setAddress(address);
    p->setLongitude(x);
    p->setLatitude(y);
    p->setPlaceType(placeType);
    p->setDataId(placeType == 0 ? "demo-home" : "demo-company");
    if (placeType == 0)
        ZVFavouritesManager::sharedInstance().setHome(p);
    else
        ZVFavouritesManager::sharedInstance().setCompany(p);
}

}  // namespace

void demoFavourites(const std::filesystem::path& out, std::ostream& log) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    ns::Device device;
    device.screen = {320, 480};
    device.scale = 2;
    ns::test::setDevice(device);

    myPlace(0, "朝阳区建国路88号", 1.2e7, 4.0e6);
    save("国家图书馆", "海淀区中关村南大街33号", 1.2e7 + 500, 4.0e6 + 500);
    save("西单", "西城区西单北大街", 1.2e7 + 900, 4.0e6 + 300);
    save("798艺术区", "朝阳区酒仙桥路4号", 1.2e7 + 1500, 4.0e6 + 800);

    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    auto& nav = ui::Navigator::shared();
    nav.setWindow(window);
    nav.map("Zuvo://home", [](const ui::URLMatch&) {
        // Only the favourites screen is shown; the screen under it is a bare one.
        return std::make_shared<ZVBaseViewController>();
    });
    nav.map("Zuvo://favourites", [](const ui::URLMatch& m) {
        return std::make_shared<ZVFavouritesViewController>(m.url, m.query);
    });
    nav.open("Zuvo://home");
    window->makeKeyAndVisible();
    if (nav.rootViewController())
        window->setRootViewController(nav.rootViewController()->shared_from_this());
    nav.open("Zuvo://favourites");
    ns::RunLoop::main().runFor(1.5);

    const auto file = out / "app-favourites.png";
    log << (window->writeSnapshot(file.string(), 2) ? "wrote " : "could not write ")
        << file.filename().string() << "\n";
    nav.reset();
}
