#pragma once

#include <memory>
#include <string>

#include "app/Kit/ZVKitHelpers.h"

namespace ui {
class Button;
class ImageView;
}  // namespace ui
struct ZVFavourite;
class ZVFavouriteTableViewCell;

class ZVFavouriteTableViewCellDelegate {
  public:
    virtual ~ZVFavouriteTableViewCellDelegate() = default;
    virtual void favouriteTableViewCellNavigation(ZVFavouriteTableViewCell&,
                                                  const std::shared_ptr<ZVFavourite>&) {}
};

// Posted by the favourites screen when its table enters and leaves edit mode; every row
// fades its navigate button out and back.
inline constexpr const char* kNotificationMoveRight = "notification.move.right";
inline constexpr const char* kNotificationMoveLeft = "notification.move.left";

// One row of the favourites list: a title and a detail line, and on the right a navigate
// button behind a separator that fades out in edit mode.
class ZVFavouriteTableViewCell : public ZVTableViewCell {
  public:
    static constexpr double kNaviButtonX = 264;
    static constexpr double kNaviButtonWidth = 56;
    static constexpr double kFadeSeconds = 0.3;

    // Always the subtitle style, whatever is asked.
    ZVFavouriteTableViewCell(Style style, const std::string& reuseIdentifier);
    ~ZVFavouriteTableViewCell() override;

    const std::shared_ptr<ZVFavourite>& favourite() const { return favourite_; }
    void setFavourite(std::shared_ptr<ZVFavourite> f) { favourite_ = std::move(f); }
    void setDelegate(std::weak_ptr<ZVFavouriteTableViewCellDelegate> d) {
        delegate_ = std::move(d);
    }
    bool naviEnable() const { return naviEnable_; }
    // Restyles on every call, also with the value it has.
    void setNaviEnable(bool on);
    bool editing() const { return editing_; }
    void setEditing(bool editing, bool animated = false) override;
    ui::Color textColor();
    void setTextColor(ui::Color c);

    ui::Button& naviButton() { return *naviButton_; }
    ui::ImageView& vSeperator() { return *vSeperator_; }
    void navigation();
    void moveToRight();
    void moveToLeft();
    void prepareForReuse() override;
    void layoutSubviews() override;

  private:
    void setNaviImages();

    std::shared_ptr<ZVFavourite> favourite_;
    std::weak_ptr<ZVFavouriteTableViewCellDelegate> delegate_;
    std::shared_ptr<ui::Button> naviButton_;
    std::shared_ptr<ui::ImageView> hSeperator_, vSeperator_;
    bool naviEnable_ = false;
    bool editing_ = false;
};
