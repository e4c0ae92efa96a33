#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class ZVTabBar;

class ZVTabBarDelegate {
  public:
    virtual ~ZVTabBarDelegate() = default;
    // 0 left, 1 middle, 2 right.
    virtual void tabBarButtonTouched(ZVTabBar&, ui::Button&, int) {}
};

// The bar along the bottom of a list screen: up to three picture buttons and a centred text
// over a background picture. Each button reports its touch to the delegate.
class ZVTabBar : public ui::View {
  public:
    static constexpr int kLeftTag = 310001;
    static constexpr int kRightTag = 310002;
    static constexpr int kMiddleTag = 310003;
    static constexpr int kTextTag = 310004;

    explicit ZVTabBar(const ui::Rect& frame = {});
    ~ZVTabBar() override;

    // A button with a picture is enabled; one without keeps its place, disabled.
    void setLeftImage(std::shared_ptr<gfx::Image> image);
    void setMiddleImage(std::shared_ptr<gfx::Image> image);
    void setRightImage(std::shared_ptr<gfx::Image> image);
    void setLeftHighlightImage(std::shared_ptr<gfx::Image> image);
    void setMiddleHighlightImage(std::shared_ptr<gfx::Image> image);
    void setRightHighlightImage(std::shared_ptr<gfx::Image> image);
    // Always beneath the buttons and the text, whenever it is set.
    void setBackgroundImage(std::shared_ptr<gfx::Image> image);
    void setText(const std::optional<std::string>& text);
    void setDelegate(std::weak_ptr<ZVTabBarDelegate> d) { delegate_ = std::move(d); }

    const std::shared_ptr<gfx::Image>& leftImage() const { return leftImage_; }
    const std::shared_ptr<gfx::Image>& middleImage() const { return middleImage_; }
    const std::shared_ptr<gfx::Image>& rightImage() const { return rightImage_; }
    const std::shared_ptr<gfx::Image>& backgroundImage() const { return backgroundImage_; }
    const std::optional<std::string>& text() const { return text_; }

    ui::Button& leftButton();
    ui::Button& middleButton();
    ui::Button& rightButton();
    ui::Label& textLabel();
    ui::ImageView* backgroundView() const { return background_.get(); }

    void touchOnLeftButton();
    void touchOnMiddleButton();
    void touchOnRightButton();
    void layoutSubviews() override;

  private:
    void setImage(std::shared_ptr<gfx::Image>& held, std::shared_ptr<gfx::Image> image,
                  ui::Button& button);
    void setHighlight(std::shared_ptr<gfx::Image>& held, std::shared_ptr<gfx::Image> image,
                      ui::Button& button);
    void touched(ui::Button& button, int type);

    std::shared_ptr<gfx::Image> leftImage_, leftHighlightImage_;
    std::shared_ptr<gfx::Image> rightImage_, rightHighlightImage_;
    std::shared_ptr<gfx::Image> middleImage_, middleHighlightImage_;
    std::shared_ptr<gfx::Image> backgroundImage_;
    std::optional<std::string> text_;
    std::shared_ptr<ui::Button> left_, right_, middle_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::ImageView> background_;
    std::weak_ptr<ZVTabBarDelegate> delegate_;
};
