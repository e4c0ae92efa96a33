#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ns/Error.h"
#include "platform/ui/View.h"

class ZVWeather;
namespace ui {
class Label;
}

// The home page's weather card: today's weather at the user's place, or that none could be had.
class ZVNewWeatherView : public ui::View {
  public:
    static constexpr double kWidth = 210;
    static constexpr double kHeight = 120;

    explicit ZVNewWeatherView(const ui::Rect& frame = {0, 0, kWidth, kHeight});

    void setWeather(std::shared_ptr<ZVWeather> weather);
    void setError(const ns::Error& error);
    const std::shared_ptr<ZVWeather>& weather() const { return weather_; }
    bool showsError() const { return error_.has_value(); }

    // What the card reads, line by line (empty lines are not shown).
    std::string temperatureText() const;
    std::string descriptionText() const;
    std::string placeText() const;

  private:
    void refresh();

    std::shared_ptr<ZVWeather> weather_;
    std::optional<ns::Error> error_;
    std::shared_ptr<ui::Label> temperature_, description_, place_;
};
