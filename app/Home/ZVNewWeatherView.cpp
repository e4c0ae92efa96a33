#include "app/Home/ZVNewWeatherView.h"

#include <cmath>
#include <cstdio>

#include "Common/Log/WebLogger.h"
#include "Common/Query/QMEngineError.h"
#include "app/Kit/ZuvoExtensions.h"
#include "app/Queries/ZVWeather.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Date.h"
#include "platform/ns/Device.h"
#include "platform/ui/Label.h"

namespace {
constexpr int kWeatherTouchedEvent = 69;

void place(ui::Label& label, double x, double y) {
    label.sizeToFit();
    ui::Rect f = label.frame();
    f.x = x;
    f.y = y;
    label.setFrame(f);
    label.setHidden(false);
}
}  // namespace

ZVNewWeatherView::ZVNewWeatherView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    for (auto* label : {&weekdayLabel_, &temperatureLabel_, &weatherLabel_, &carWashingLabel_,
                        &weatherUnavailabelLabel_, &dateLabel_}) {
        *label = labelWithFontSize(15);
        addSubview(*label);
    }
    resetContents();
}

std::shared_ptr<ui::Label> ZVNewWeatherView::labelWithFontSize(double size) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(gfx::Font::system(size));
    label->setTextColor(ui::Color::hex(0x815529));
    label->setBackgroundColor(ui::Color::clear());
    label->setLineBreakMode(gfx::LineBreak::kHead);
    return label;
}

void ZVNewWeatherView::setWeather(std::shared_ptr<ZVWeather> weather) {
    weather_ = std::move(weather);
    resetContents();
}

void ZVNewWeatherView::setError(std::optional<ns::Error> error) {
    error_ = std::move(error);
    resetContents();
}

void ZVNewWeatherView::resetContents() {
    const double when = weather_ && weather_->date > 0 ? weather_->date : ns::Clock::now();
    const ns::DateComponents c = ns::Calendar::components(when);
    char day[16];
    std::snprintf(day, sizeof day, "%02d/%02d ", c.month, c.day);
    weekdayLabel_->setText(day + ZuvoExtensions::zuvoStypeWeek(c) + "  ");
    place(*weekdayLabel_, 17, ns::Device::current().isTallScreen() ? 28 : 24);

    if (!weather_) {
        for (auto* l : {&temperatureLabel_, &weatherLabel_, &carWashingLabel_})
            (*l)->setHidden(true);
        std::string text = kFetchingText;
        if (error_) {
            const ns::Error& e = *error_;
            const Json::Value& message = e.userInfo[kQMEngineErrorUserInfoKeyMessage];
            text = message.isString() ? message.asString() : kFailedText;
        }
        weatherUnavailabelLabel_->setText(text);
        place(*weatherUnavailabelLabel_, 17, 45);
        return;
    }
    weatherUnavailabelLabel_->setHidden(true);
    char range[64];
    std::snprintf(range, sizeof range, "%.0f℃ ~ %.0f℃", double(weather_->lowestTemperature),
                  double(weather_->highestTemperature));
    temperatureLabel_->setText(range);
    const ui::Rect week = weekdayLabel_->frame();
    place(*temperatureLabel_, week.maxX(), week.y);
    weatherLabel_->setText(weather_->weatherDescription);
    place(*weatherLabel_, 17, week.maxY() + 4);
    carWashingLabel_->setText(weather_->washIndicator);
    place(*carWashingLabel_, weatherLabel_->frame().maxX() + 20, weatherLabel_->frame().y);
}

void ZVNewWeatherView::touchesBegan(const ui::Touches& touches) {
    ui::View::touchesBegan(touches);
    WebLogger::ZuvoLogger().sendLogWithEvent(kWeatherTouchedEvent);
}
