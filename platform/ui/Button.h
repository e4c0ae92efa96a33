#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

// A control with a background image, an image and a title for each state. A state without its
// own value shows the normal one; highlighted and selected together fall back to selected.
class Button : public Control {
  public:
    enum class Type { kCustom, kRoundedRect };
    static std::shared_ptr<Button> make(Type type = Type::kCustom);
    explicit Button(const Rect& frame = {}, Type type = Type::kCustom);

    Type buttonType() const { return type_; }
    void setTitle(const std::string& title, unsigned state);
    std::string title(unsigned state) const;
    void setTitleColor(Color c, unsigned state);
    Color titleColor(unsigned state) const;
    void setTitleShadowColor(Color c, unsigned state);
    void setImage(std::shared_ptr<gfx::Image> image, unsigned state);
    std::shared_ptr<gfx::Image> image(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<gfx::Image> image, unsigned state);
    std::shared_ptr<gfx::Image> backgroundImage(unsigned state) const;

    std::string currentTitle() const { return title(state()); }
    std::shared_ptr<gfx::Image> currentImage() const { return image(state()); }
    std::shared_ptr<gfx::Image> currentBackgroundImage() const { return backgroundImage(state()); }

    Label& titleLabel() { return *title_; }
    ImageView& imageView() { return *image_; }

    EdgeInsets contentEdgeInsets;
    EdgeInsets titleEdgeInsets;
    EdgeInsets imageEdgeInsets;
    bool adjustsImageWhenDisabled = true;

    // The rectangles of the background, content, title and image for the bounds.
    Rect backgroundRectForBounds(const Rect& b) const { return b; }
    Rect contentRectForBounds(const Rect& b) const { return contentEdgeInsets.apply(b); }
    Rect titleRectForContentRect(const Rect& content) const;
    Rect imageRectForContentRect(const Rect& content) const;

    Size sizeThatFits(Size) const override;
    void layoutSubviews() override;
    void draw(gfx::Context& ctx) override;
    void setHighlighted(bool on) override;
    void setSelected(bool on) override;
    void setEnabled(bool on) override;

  private:
    template <typename T>
    static const T* lookup(const std::map<unsigned, T>& table, unsigned state);
    void refresh();

    Type type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, Color> shadowColors_;
    std::map<unsigned, std::shared_ptr<gfx::Image>> images_;
    std::map<unsigned, std::shared_ptr<gfx::Image>> backgrounds_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<ImageView> image_;
};

}  // namespace ui
