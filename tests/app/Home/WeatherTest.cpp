// The home page's weather lookups on the manual clock against the loopback API fake: waiting
// for a first fix, falling back to the remembered place, failures and the 7200 s refresh.
#include <gtest/gtest.h>

#include "app/Home/ZVHomePageWeather.h"
#include "app/Home/ZVNewWeatherView.h"
#include "app/Kit/ZVToastView.h"
#include "platform/ns/Files.h"
#include "tests/app/Kit/KitFixture.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

using Reply = tools::FakeApi::Reply;
constexpr const char* kWeatherPath = "/enginev2/weather";

int toastCount(ui::Window& w, const std::string& text) {
    int n = 0;
    for (const auto& v : w.subviews())
        if (auto* t = dynamic_cast<QMToastView*>(v.get()); t && t->label().text() == text) ++n;
    return n;
}

class HomeWeather : public kit::testing::KitTest {
  protected:
    void SetUp() override {
        fake_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        ASSERT_TRUE(fake_.start());
        ASSERT_TRUE(fake_.writeOverrideFile(ns::paths::documents()));
        fake_.installCannedReplies();
        ZVHomePageWeather::Remembered r;
        r.longitude = [this] { return rememberedX_; };
        r.latitude = [this] { return rememberedY_; };
        r.setLongitude = [this](double v) { rememberedX_ = v; };
        r.setLatitude = [this](double v) { rememberedY_ = v; };
        weather_ = std::make_shared<ZVHomePageWeather>(
            card_, [this] { return position_; }, r);
        window_->addSubview(card_);
    }
    size_t asked() const { return fake_.seen(kWeatherPath).size(); }
    bool waitFor(size_t requests) {
        return ns::RunLoop::main().runUntil([&] { return asked() >= requests; }, 20);
    }
    bool settled() {
        return ns::RunLoop::main().runUntil(
            [&] { return card_->weather() != nullptr || card_->showsError(); }, 20);
    }

    tools::FakeApi fake_;
    std::shared_ptr<ZVNewWeatherView> card_ = std::make_shared<ZVNewWeatherView>();
    std::shared_ptr<ZVHomePageWeather> weather_;
    CoordPtr position_;
    double rememberedX_ = 0, rememberedY_ = 0;
};

TEST_F(HomeWeather, WithoutAFixTheSixthTickUsesTheRememberedPlaceAndTheTimerRefreshes) {
    rememberedX_ = 12958736.5;
    rememberedY_ = 4825923.25;
    weather_->startQueryWeatherEveryPeriod();
    runFor(5);
    EXPECT_EQ(asked(), 0u);
    EXPECT_TRUE(weather_->isWaitingForPosition());
    runFor(1);
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(fake_.seen(kWeatherPath)[0].param("x"), "12958736.500000");
    EXPECT_EQ(fake_.seen(kWeatherPath)[0].param("y"), "4825923.250000");
    ASSERT_TRUE(settled());
    EXPECT_EQ(card_->temperatureLabel().text(), "-6℃ ~ 1℃");
    EXPECT_EQ(card_->weatherLabel().text(), "小雪");
    EXPECT_EQ(card_->weather()->city.rfind("北京", 0), 0u);

    position_ = Coord::coordWithX(12960000, 4830000);
    runFor(kWeatherRefreshSeconds - 10);
    EXPECT_EQ(asked(), 1u);
    runFor(10);
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(fake_.seen(kWeatherPath)[1].param("x"), "12960000.000000");
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return rememberedX_ == 12960000; }, 20));
    EXPECT_EQ(rememberedY_, 4830000);

    weather_->stop();
    runFor(kWeatherRefreshSeconds * 2);
    EXPECT_EQ(asked(), 2u);
}

TEST_F(HomeWeather, NothingRememberedShowsTheErrorOnceAndAFixEndsTheWaitAtOnce) {
    weather_->startQueryWeatherEveryPeriod();
    runFor(7);
    EXPECT_EQ(asked(), 0u);
    EXPECT_TRUE(card_->showsError());
    EXPECT_EQ(card_->weatherUnavailabelLabel().text(), "无法获取天气信息");
    EXPECT_EQ(toastCount(*window_, "网络不给力哦"), 1);
    EXPECT_FALSE(weather_->isWaitingForPosition());

    weather_->queryWeather();
    runFor(2);
    position_ = Coord::coordWithX(12958736, 4825923);
    runFor(1);  // the third tick finds it
    EXPECT_FALSE(weather_->isWaitingForPosition());
    ASSERT_TRUE(waitFor(1));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return card_->weather() != nullptr; }, 20));
    EXPECT_FALSE(card_->showsError());
}

TEST_F(HomeWeather, AFailedReplyShowsTheErrorStateAndTheToast) {
    fake_.clearScripts();
    fake_.script(kWeatherPath, Reply{500, "down"});
    position_ = Coord::coordWithX(12958736, 4825923);
    weather_->queryWeather();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(card_->showsError());
    EXPECT_EQ(card_->weather(), nullptr);
    EXPECT_EQ(toastCount(*window_, "网络不给力哦"), 1);
    EXPECT_EQ(rememberedX_, 0);
}

}  // namespace
