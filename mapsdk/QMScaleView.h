#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

class NVMMapViewInternal;

// The scale bar: a bracket whose length stands for the distance listed for the current level,
// labelled in metres or kilometres.
class QMScaleView : public ui::View {
  public:
    explicit QMScaleView(const ui::Rect& frame = {});

    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }
    double maxWidth() const { return maxWidth_; }
    void setMaxWidth(double w) { maxWidth_ = w; }
    const std::vector<double>& scaleSizes() const { return scaleSizes_; }
    void setScaleSizes(std::vector<double> sizes) { scaleSizes_ = std::move(sizes); }
    double pointLength() const { return pointLength_; }
    void setPointLength(double metresPerPoint) { pointLength_ = metresPerPoint; }

    static std::string textForLength(double metres);
    // Picks the distance and sizes the view around the bar and its text. A level beyond the
    // list takes its last entry (the e-city list is one shorter than the levels).
    void sizeToFit();
    void layoutInMapView(NVMMapViewInternal& mapView);
    const std::string& text() const { return text_; }
    double barWidth() const { return width_; }

    void draw(gfx::Context& ctx) override;

  private:
    std::string text_;
    gfx::Font font_;
    double width_ = 0;
    int level_ = 0;
    double maxWidth_ = 90;
    std::vector<double> scaleSizes_;
    double pointLength_ = 0;
};
