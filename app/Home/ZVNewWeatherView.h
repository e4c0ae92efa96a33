#pragma once

#include <memory>
#include <optional>

#include "platform/ns/Error.h"
#include "platform/ui/View.h"

class ZVWeather;
namespace ui {
class Label;
}

// The home page's weather card: the date, today's temperature range, the weather and the
// car-washing advice; or that the weather is being fetched, or why fetching it failed. A
// weather that is set wins over an error that is still set.
class ZVNewWeatherView : public ui::View {
  public:
    static constexpr double kWidth = 210;
    static constexpr double kHeight = 120;
    static constexpr const char* kFetchingText = "正在获取天气信息…";
    static constexpr const char* kFailedText = "无法获取天气信息";

    explicit ZVNewWeatherView(const ui::Rect& frame = {0, 0, kWidth, kHeight});

    static std::shared_ptr<ui::Label> labelWithFontSize(double size);

    void setWeather(std::shared_ptr<ZVWeather> weather);
    void setError(std::optional<ns::Error> error);
    const std::shared_ptr<ZVWeather>& weather() const { return weather_; }
    const std::optional<ns::Error>& error() const { return error_; }
    bool showsError() const { return !weather_ && error_.has_value(); }
    void resetContents();

    ui::Label& weekdayLabel() const { return *weekdayLabel_; }
    ui::Label& temperatureLabel() const { return *temperatureLabel_; }
    ui::Label& weatherLabel() const { return *weatherLabel_; }
    ui::Label& carWashingLabel() const { return *carWashingLabel_; }
    ui::Label& weatherUnavailabelLabel() const { return *weatherUnavailabelLabel_; }
    ui::Label& dateLabel() const { return *dateLabel_; }

    void touchesBegan(const ui::Touches& touches) override;

  private:
    std::shared_ptr<ZVWeather> weather_;
    std::optional<ns::Error> error_;
    std::shared_ptr<ui::Label> weekdayLabel_, temperatureLabel_, weatherLabel_, carWashingLabel_,
        weatherUnavailabelLabel_, dateLabel_;
};
