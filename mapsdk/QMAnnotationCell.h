#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

class QMAnnotationView;

// One member's row in a merged callout: its own callout labels between its merged-callout
// accessories, with taps reported to the member's delegate by the member's own messages.
class QMAnnotationCell : public ui::TableViewCell {
  public:
    static constexpr double kTextInset = 10;

    explicit QMAnnotationCell(Style style = Style::kSubtitle, std::string reuseIdentifier = {});
    ~QMAnnotationCell() override;

    const std::shared_ptr<QMAnnotationView>& annotation() const { return annotation_; }
    void setAnnotation(std::shared_ptr<QMAnnotationView> annotation) {
        annotation_ = std::move(annotation);
    }
    const std::shared_ptr<ui::View>& leftAccessoryView() const { return leftAccessory_; }
    void setLeftAccessoryView(std::shared_ptr<ui::View> view) { leftAccessory_ = std::move(view); }
    double leftAccessoryWidth = 0;
    double imageWidth = 24;
    bool canHighlight = false;

    void setHighlighted(bool highlighted, bool animated = false) override;
    void leftAccessoryViewTapped();
    void rightAccessoryViewTapped();
    void layoutSubviews() override;
    void prepareForReuse() override;

  private:
    void releaseAccessories();

    std::shared_ptr<QMAnnotationView> annotation_;
    std::shared_ptr<ui::View> leftAccessory_;
};
