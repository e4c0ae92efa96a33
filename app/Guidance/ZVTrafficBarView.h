#pragma once

// The traffic of a route as a bar of coloured runs, one per traffic status run, each as long as
// its share of the route. Vertical (guidance, start at the bottom) draws status pictures, greys
// the driven part and can blink one run; horizontal (home page, sharing) draws flat colours with
// the driven part in cap pictures. The runs are drawn once into a cached picture; moving the
// driven part only draws that picture and one rectangle. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
}

class ZVTrafficBarView : public ui::View {
  public:
    enum Style : int { kHorizontal = 0, kVertical = 1 };
    static constexpr int kHighlightTag = 10001;
    static constexpr const char* kHighlightKey = "highlightTraffic";
    static constexpr double kBlinkSeconds = 0.9;
    static constexpr uint32_t kPassedColour = 0xA4B4BC;

    explicit ZVTrafficBarView(const ui::Rect& frame, int style = kHorizontal);

    int style() const { return style_; }
    const std::vector<int>& statusArray() const { return statuses_; }
    const std::vector<float>& statusValueArray() const { return values_; }
    float total() const { return total_; }
    float passed() const { return passed_; }
    void setPassed(float passed) { passed_ = passed; }
    float passedLength() const { return passedLength_; }
    float offsetPercent() const { return offsetPercent_; }
    void setOffsetPercent(float p);
    int trafficSegment() const { return trafficSegment_; }
    bool needHighlight() const { return needHighlight_; }
    // Whether the runs are cached; dropped whenever the runs or the blinking run change.
    bool hasCachedRuns() const { return cache_ != nullptr; }

    // Both lists must be as long; lists of different lengths are refused (logged).
    void applyStatuses(std::vector<int> statuses, std::vector<float> values);
    void updateStatuses(std::vector<int> statuses, std::vector<float> values, float passedLength);
    void updateGrayLength() { setNeedsDisplay(); }
    void highLightTrafficSegment(int index);
    void stopHighlightTrafficSegment();
    // (status, length, total, index, count) for each run.
    void enumerateTrafficStatusUsingBlock(
        const std::function<void(int, float, float, size_t, size_t)>& block) const;

    // Vertical run heights (top to bottom order of the list, drawn bottom-up): rounded shares
    // of the height left above the offset, the last run taking what is left.
    std::vector<double> runLengths(double extent) const;

    ui::Size sizeThatFits(ui::Size size) const override;
    void draw(gfx::Context& ctx) override;

    std::shared_ptr<gfx::Image> imageForStatus(int status);
    std::shared_ptr<gfx::Image> imageForStatus(int status, int position);
    static gfx::Color statusToColor(int status);

  private:
    void drawRuns(gfx::Context& ctx, ui::Size size);
    std::shared_ptr<gfx::Image> named(const std::string& name);

    int style_;
    std::vector<int> statuses_;
    std::vector<float> values_;
    float total_ = 0;
    float passed_ = 0;
    float passedLength_ = 0;
    float offsetPercent_ = 0;
    int trafficSegment_ = -1;
    bool needHighlight_ = false;
    std::shared_ptr<gfx::Image> cache_;
    std::map<std::string, std::shared_ptr<gfx::Image>> statusImages_;
    std::shared_ptr<ui::ImageView> blink_;
};
