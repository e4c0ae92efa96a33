#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

// One row of a table: an image and a title (with a detail line below it in the subtitle
// style) in its content view, an accessory at the right, backgrounds for the normal and the
// selected look. Tables reuse cells by identifier; prepareForReuse runs before a cell comes
// back out of the queue.
class TableViewCell : public View {
  public:
    enum class Style { kDefault, kValue1, kValue2, kSubtitle };
    enum class SelectionStyle { kNone, kBlue, kGray };
    enum class Accessory { kNone, kDisclosureIndicator, kDetailDisclosureButton, kCheckmark };
    static constexpr double kDefaultHeight = 44;

    explicit TableViewCell(Style style = Style::kDefault, std::string reuseIdentifier = {});

    Style style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseId_; }
    View& contentView() { return *content_; }
    Label& textLabel() { return *text_; }
    // Null in the default style.
    Label* detailTextLabel() { return detail_.get(); }
    ImageView& imageView() { return *image_; }

    Accessory accessoryType() const { return accessory_; }
    void setAccessoryType(Accessory a);
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> v);
    // Where the accessory shows, in the cell's coordinates; empty when none does.
    Rect accessoryFrame() const;
    void setBackgroundView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& backgroundView() const { return background_; }
    void setSelectedBackgroundView(std::shared_ptr<View> v);
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle s) { selectionStyle_ = s; }
    int indentationLevel = 0;

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);

    // The delete confirmation at the right edge; the action runs when it is tapped.
    void showDeleteConfirmation(const std::string& title, std::function<void()> action);
    void hideDeleteConfirmation();
    Button* deleteConfirmationButton() const { return delete_.get(); }

    // Drawn along the bottom edge when set by the table.
    Color separatorColor = Color::clear();

    virtual void prepareForReuse();
    void layoutSubviews() override;
    void draw(gfx::Context& ctx) override;

  private:
    void applyLook();

    Style style_;
    std::string reuseId_;
    std::shared_ptr<View> content_;
    std::shared_ptr<Label> text_, detail_;
    std::shared_ptr<ImageView> image_;
    Accessory accessory_ = Accessory::kNone;
    std::shared_ptr<View> accessoryView_, accessoryShown_;
    std::shared_ptr<View> background_, selectedBackground_, defaultSelected_;
    std::shared_ptr<Button> delete_;
    SelectionStyle selectionStyle_ = SelectionStyle::kBlue;
    bool selected_ = false, highlighted_ = false, editing_ = false;
};

}  // namespace ui
