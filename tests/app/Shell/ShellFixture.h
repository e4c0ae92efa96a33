#pragma once

// A fresh install on the 320 × 480 phone and the manual clock, with the API fake on loopback
// named by the endpoint override file, ready to launch the application delegate.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Common/Log/QMLocationLogger.h"
#include "Common/Log/WebLogger.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Navigator.h"
#include "tools/fakeapi/FakeApi.h"

namespace shell_test {

class ShellTest : public ::testing::Test {
  protected:
    ShellTest() {
        ns::ManualClock::install();
        ns::Device d;
        d.screen = {320, 480};
        d.scale = 1;
        ns::test::setDevice(d);
        forgetProcess();
        EXPECT_TRUE(api.start());
        api.setOnChange([] { ns::RunLoop::main().wake(); });
        ns::paths::ensureSandbox();
        api.writeOverrideFile(ns::paths::documents());
        api.script("/contentservice/appversion/iphone.json", {200, "{}"});
    }
    ~ShellTest() override {
        forgetProcess();
        api.stop();
    }

    // What a new process would start without.
    static void forgetProcess() {
        ui::Application::shared().reset();
        ui::Navigator::shared().reset();
        ns::RunLoop::main().reset();
        ns::NotificationCenter::defaultCenter().reset();
        WebLogger::sharedInstance().reset();
        ZuvoPreference::purgeSharedInstance();
        ZVScreenMap::clearScreenFactories();
        ZVInstructionManager::sharedInstance().setSlides(nullptr);
        ZVAccountCenter::sharedInstance().reset();
        ZVShareCenter::sharedInstance().reset();
        NVMCityPackService::sharedInstance().reset();
        // Made by the sandbox before the notification centre above forgot its observers.
        QMLocationLogger::purgeSharedInstance();
    }

    void launch(const Json::Value& options = Json::Value(Json::objectValue)) {
        delegate = std::make_shared<ZuvoAppDelegate>();
        ui::Application::shared().launch(delegate, options);
    }
    // A later run of the same install: the process state goes, the files stay.
    void relaunch() {
        delegate.reset();
        forgetProcess();
        launch();
    }

    static bool runUntil(const std::function<bool()>& done, double bound = 10) {
        return ns::RunLoop::main().runUntil(done, bound);
    }
    static void runFor(double seconds) { ns::RunLoop::main().runFor(seconds); }

    size_t upgradeRequests() const {
        return api.seen("/contentservice/appversion/iphone.json").size();
    }

    platform::test::Sandbox sandbox;
    tools::FakeApi api;
    std::shared_ptr<ZuvoAppDelegate> delegate;
};

}  // namespace shell_test
