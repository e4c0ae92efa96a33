#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"

// A multi-line label whose text marks runs between "[" and "]" for a highlight colour, as the
// route's step texts mark road names. It breaks its lines itself, character by character, so
// that it can colour single characters; the markers are never drawn.
class ZVColorfulLabel : public ui::Label {
  public:
    static constexpr uint32_t kNormalColor = 0x363533;
    static constexpr uint32_t kHighlightColor = 0xff9000;

    explicit ZVColorfulLabel(const ui::Rect& frame = {}) : ui::Label(frame) {}
    static std::shared_ptr<ZVColorfulLabel> initWithFrame(const ui::Rect& frame,
                                                          const std::string& text);

    // The text without markers, laid out with character wrapping in `width`.
    static double heightOfText(const std::string& text, const gfx::Font& font, double width);
    static std::string textWithoutMarkers(const std::string& text);
    // One flag per character of the text without markers: 1 between a "[" and the next "]".
    static std::vector<int> colorsOfText(const std::string& text);
    // For each line, its first and last character index, in order.
    static std::vector<int> splitText(const std::string& plain, ui::Size size,
                                      const gfx::Font& font);
    static int splitText(const std::u32string& plain, int start, ui::Size size,
                         const gfx::Font& font);
    static bool isMoreThanOneLine(ui::Size size, const gfx::Font& font);

    std::optional<ui::Color> hightlightColor() const { return hightlightColor_; }
    void setHightlightColor(ui::Color c) { hightlightColor_ = c; }
    // Keeps x, y and width; the height becomes what the text needs.
    void sizeToFitText();
    void drawText(gfx::Context& ctx, const ui::Rect& rect) override;

  private:
    std::optional<ui::Color> hightlightColor_;
};

// One route's length and travel time in one line, numbers large and units small.
class ZVOverviewLabel : public ui::Label {
  public:
    ZVOverviewLabel(double metres, double seconds);

    double distance() const { return distance_; }
    const std::string& distanceUnit() const { return distanceUnit_; }
    double time() const { return time_; }
    void setTime(double t) { time_ = t; }
    const std::string& timeUnit() const { return timeUnit_; }
    void setTimeUnit(const std::string& u) { timeUnit_ = u; }
    bool compositeTime() const { return compositeTime_; }
    void setCompositeTime(bool on) { compositeTime_ = on; }
    double timeInSecs() const { return timeInSecs_; }
    void setTimeInSecs(double s) { timeInSecs_ = s; }
    void autofitUnits();

    // What is drawn, in order: distance number and unit, then the time's numbers and units.
    std::string distanceText() const;
    std::vector<std::string> timeTexts() const;
    void draw(gfx::Context& ctx) override;

  private:
    double distance_, time_, timeInSecs_;
    std::string distanceUnit_ = "m", timeUnit_ = "sec";
    bool compositeTime_ = false;
};

// A white activity indicator with a line of text beside it.
class QMNavigationLoadingView : public ui::View {
  public:
    explicit QMNavigationLoadingView(const ui::Rect& frame);
    ~QMNavigationLoadingView() override;
    void setLoadingInformation(const std::string& text);
    ui::Label& label() const { return *label_; }

  private:
    std::shared_ptr<ui::View> indicator_;
    std::shared_ptr<ui::Label> label_;
};
