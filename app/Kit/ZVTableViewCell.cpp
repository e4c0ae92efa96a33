#include "app/Kit/ZVTableViewCell.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace {

// A view filled with a picture repeated from its top-left corner.
class PatternView : public ui::View {
  public:
    PatternView(const ui::Rect& frame, std::shared_ptr<gfx::Image> tile)
        : ui::View(frame), tile_(std::move(tile)) {
        setBackgroundColor(ui::Color::clear());
    }
    void draw(gfx::Context& ctx) override {
        if (!tile_) return;
        ctx.setFillPattern(tile_);
        ctx.fillRect(bounds());
    }
    const std::shared_ptr<gfx::Image>& tile() const { return tile_; }

  private:
    std::shared_ptr<gfx::Image> tile_;
};

}  // namespace

void ZVTableViewCell::setHighlighted(bool highlighted, bool animated) {
    if (highlighted) {
        const ui::Rect frame = contentView().bounds();
        std::shared_ptr<ui::View> background;
        if (highlightedColor_) {
            background = std::make_shared<ui::View>(frame);
            background->setBackgroundColor(*highlightedColor_);
        } else {
            background = std::make_shared<PatternView>(frame, gfx::Image::named("cell_select.png"));
        }
        setBackgroundView(std::move(background));
    } else {
        setBackgroundView(nullptr);
    }
    ui::TableViewCell::setHighlighted(highlighted, animated);
}
