#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
}
class NVMMapViewInternal;
class CategoryAndSatelliteSelectView;

class CategoryAndSatelliteSelectViewDelegate {
  public:
    virtual ~CategoryAndSatelliteSelectViewDelegate() = default;
    // The map or the satellite button.
    virtual void CategoryAndSatelliteSelectViewTopButtonTouched(CategoryAndSatelliteSelectView&,
                                                                ui::Button&) = 0;
    // Sent while the button still shows the state it had before the touch.
    virtual void CategoryAndSatelliteSelectViewCategoryButtonTouched(
        CategoryAndSatelliteSelectView&, ui::Button&) = 0;
};

// The layer panel of the map screens: a map/satellite switch over five place categories, in a
// white speech bubble. It reports touches; searching and switching layers is the screen's job.
class CategoryAndSatelliteSelectView : public ui::View, public ui::AnimationDelegate {
  public:
    struct Category {
        const char* title;
        const char* icon;
        int searchStartsEvent;
        int searchEndsEvent;
    };
    static const Category kCategories[5];
    // Where the pop motions grow from, below the panel's left edge, when no button is given.
    static constexpr double kPopOriginY = 236;

    // Selects the satellite button when the map shows satellite with roads (type 2).
    static std::shared_ptr<CategoryAndSatelliteSelectView> initWithFrame(
        const ui::Rect& frame, NVMMapViewInternal* mapView);
    explicit CategoryAndSatelliteSelectView(const ui::Rect& frame);

    ui::Button& mapButton() { return *mapButton_; }
    ui::Button& satelliteButton() { return *satelliteButton_; }
    const std::vector<std::shared_ptr<ui::Button>>& categoryButtons() const {
        return categoryButtons_;
    }
    void setDelegate(std::weak_ptr<CategoryAndSatelliteSelectViewDelegate> d) {
        delegate_ = std::move(d);
    }
    bool showSatellite() const { return showSatellite_; }
    void setShowSatellite(bool on) { showSatellite_ = on; }

    // `from`, the button the panel opens from, is what the pointer's tip meets and the pop grows
    // from; without it the pointer keeps its place on the outline.
    void popUpInView(ui::View& view, const ui::View* from = nullptr);
    void popDown();
    void updateCategoryButtonsWithSelectedCategory(const std::string& title);
    void updateCategoryButtonsWithSelectedButton(ui::Button* button);
    // The search-starts code when `search`, else the search-ends code; 0 for other titles.
    static int getEventFromButtonTitle(const std::string& title, bool search);

    // The bubble's pointer, in the panel's coordinates: where it leaves the left side and its tip.
    struct Pointer {
        double baseTop = 0, baseBottom = 0;
        ui::Point tip;
    };
    Pointer pointer() const;

    void draw(gfx::Context& ctx) override;
    void animationDidStop(ui::Animation& animation, bool finished) override;

  private:
    void build();
    ui::Point popOrigin() const;
    std::weak_ptr<ui::AnimationDelegate> weakSelf();
    void topButtonTouched(ui::Button& button);
    void categoryButtonTouched(ui::Button& button);

    std::shared_ptr<ui::Button> mapButton_;
    std::shared_ptr<ui::Button> satelliteButton_;
    std::vector<std::shared_ptr<ui::Button>> categoryButtons_;
    std::weak_ptr<CategoryAndSatelliteSelectViewDelegate> delegate_;
    bool showSatellite_ = false;
    // The height, in the panel, of the centre of the button it opened from.
    std::optional<double> buttonY_;
};
