#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

// The scale bar: a bracket whose length stands for a distance from a per-level list, labelled
// in metres or kilometres. The map view feeds it metres per point and the level, then lays it
// out at its bottom-left offset.
class QMScaleView : public ui::View {
  public:
    // The frame is not used: the bar sizes itself.
    static std::shared_ptr<QMScaleView> initWithFrame(const ui::Rect& frame);

    // Metres the bar stands for per level, from level 0: the standard map has one entry for
    // each of the 19 levels; the e-city list lacks the first entry and so ends one level short.
    static const std::vector<double>& standardScaleSizes();
    static const std::vector<double>& ecityScaleSizes();

    static std::string textForLength(double metres);

    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }
    float maxWidth() const { return maxWidth_; }
    void setMaxWidth(float width) { maxWidth_ = width; }
    const std::vector<double>& scaleSizes() const { return scaleSizes_; }
    void setScaleSizes(std::vector<double> sizes) { scaleSizes_ = std::move(sizes); }
    double pointLength() const { return pointLength_; }
    void setPointLength(double metresPerPoint) { pointLength_ = metresPerPoint; }

    const std::string& text() const { return text_; }
    float barWidth() const { return width_; }

    void sizeToFit();
    // Puts the bar's bottom-left corner at the offset from the map view's bottom-left corner.
    void layoutInMapView(const ui::View& mapView, ui::Point scaleViewLeftBottomOffset);
    void draw(gfx::Context& context) override;

  protected:
    QMScaleView();

  private:
    std::string text_;
    gfx::Font font_;
    float width_ = 0;
    int level_ = 0;
    float maxWidth_ = 90;
    std::vector<double> scaleSizes_;
    double pointLength_ = 0;
};
