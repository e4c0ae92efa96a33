#include "app/Home/ZVNewWeatherView.h"

#include <cmath>

#include "app/Queries/ZVWeather.h"
#include "platform/ui/Label.h"

namespace {

constexpr const char* kUnavailableText = "暂时无法获取天气";

std::shared_ptr<ui::Label> line(ui::View& card, const ui::Rect& frame, const gfx::Font& font) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(font);
    label->setTextColor(ui::Color::hex(0x363533));
    label->setBackgroundColor(ui::Color::clear());
    card.addSubview(label);
    return label;
}

}  // namespace

ZVNewWeatherView::ZVNewWeatherView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    temperature_ = line(*this, {14, 16, 190, 40}, gfx::Font::boldSystem(30));
    description_ = line(*this, {14, 60, 190, 20}, gfx::Font::system(15));
    place_ = line(*this, {14, 84, 190, 18}, gfx::Font::system(13));
    refresh();
}

void ZVNewWeatherView::setWeather(std::shared_ptr<ZVWeather> weather) {
    weather_ = std::move(weather);
    if (weather_) error_.reset();
    refresh();
}

void ZVNewWeatherView::setError(const ns::Error& error) {
    error_ = error;
    refresh();
}

std::string ZVNewWeatherView::temperatureText() const {
    if (!weather_) return {};
    return std::to_string(int(std::lround(weather_->lowestTemperature))) + "~" +
           std::to_string(int(std::lround(weather_->highestTemperature))) + "℃";
}

std::string ZVNewWeatherView::descriptionText() const {
    if (error_) return kUnavailableText;
    if (!weather_) return {};
    return weather_->windPower.empty() ? weather_->weatherDescription
                                       : weather_->weatherDescription + " " + weather_->windPower;
}

std::string ZVNewWeatherView::placeText() const {
    if (!weather_) return {};
    std::string text = weather_->city;
    for (const std::string* part : {&weather_->calender, &weather_->week})
        if (!part->empty()) text += (text.empty() ? "" : " ") + *part;
    return text;
}

void ZVNewWeatherView::refresh() {
    temperature_->setText(temperatureText());
    description_->setText(descriptionText());
    place_->setText(placeText());
    setNeedsDisplay();
}
