#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
class Label;
}  // namespace ui

// What an empty favourites list shows: a picture with a title and a smaller line under it.
class ZVFavorCartoonView : public ui::View {
  public:
    static constexpr double kTitleGap = 10;

    explicit ZVFavorCartoonView(const ui::Rect& frame = {});
    ~ZVFavorCartoonView() override;

    const std::shared_ptr<gfx::Image>& cartoon() const { return cartoon_; }
    void setCartoon(std::shared_ptr<gfx::Image> cartoon);
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& subText() const { return subText_; }
    void setSubText(const std::string& subText);

    const ui::ImageView& cartoonView() const { return *cartoonView_; }
    const ui::Label& textLabel() const { return *textLabel_; }
    const ui::Label& subTextLabel() const { return *subTextLabel_; }

    void layoutSubviews() override;

  private:
    std::shared_ptr<gfx::Image> cartoon_;
    std::string text_, subText_;
    std::shared_ptr<ui::ImageView> cartoonView_;
    std::shared_ptr<ui::Label> textLabel_, subTextLabel_;
};
