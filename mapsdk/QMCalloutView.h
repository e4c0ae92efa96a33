#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Control.h"

namespace gfx {
class Image;
}

class QMCalloutView;

// Supplies the pieces a callout bubble is drawn from and its metrics; read once when a callout
// is made, so replacing the appearance does not restyle callouts already on screen.
class QMCalloutApperance {
  public:
    using ImagePtr = std::shared_ptr<gfx::Image>;
    virtual ~QMCalloutApperance() = default;

    virtual ImagePtr contentImage() = 0;
    virtual ImagePtr bottomLeftImage() = 0;
    virtual ImagePtr bottomRightImage() = 0;
    virtual ImagePtr bottomImage() = 0;
    virtual ImagePtr arrowImage() = 0;
    virtual ImagePtr contentHighlightedImage() = 0;
    virtual ImagePtr bottomLeftHighlightedImage() = 0;
    virtual ImagePtr bottomRightHighlightedImage() = 0;
    virtual ImagePtr bottomHighlightedImage() = 0;
    virtual ImagePtr arrowHighlightedImage() = 0;

    virtual double maxWidth() = 0;
    virtual double accessoryPadding() = 0;
    virtual double contentPadding() = 0;
    // How many points at the top of the arrow image still belong to the bubble's body.
    virtual double arrowImageContentHeight() = 0;
};

// The SDK's own bubble, from the resource bundle; each image is loaded when first asked for.
class QMCalloutDefaultApperance : public QMCalloutApperance {
  public:
    ImagePtr contentImage() override;
    ImagePtr bottomLeftImage() override;
    ImagePtr bottomRightImage() override;
    ImagePtr bottomImage() override;
    ImagePtr arrowImage() override;
    ImagePtr contentHighlightedImage() override;
    ImagePtr bottomLeftHighlightedImage() override;
    ImagePtr bottomRightHighlightedImage() override;
    ImagePtr bottomHighlightedImage() override;
    ImagePtr arrowHighlightedImage() override;

    double maxWidth() override { return 250; }
    double accessoryPadding() override { return 5; }
    double contentPadding() override { return 10; }
    double arrowImageContentHeight() override { return 6; }

  private:
    enum Piece { kContent, kBottomLeft, kBottomRight, kBottom, kArrow, kPieces };
    ImagePtr load(Piece piece, bool highlighted);
    ImagePtr images_[2][kPieces];
};

class QMCalloutViewDelegate {
  public:
    virtual ~QMCalloutViewDelegate() = default;
    // Asked whenever the callout is sized without a content view.
    virtual std::shared_ptr<ui::View> contentViewForCalloutView(QMCalloutView& callout) = 0;
    // Lays out the content and sets its bounds, no wider than `maxWidth`.
    virtual void calloutViewLayoutContentView(QMCalloutView&, ui::View& /*content*/,
                                              double /*maxWidth*/) {}
    virtual void calloutViewLeftAccessoryViewTapped(QMCalloutView&, ui::View&) {}
    virtual void calloutViewRightAccessoryViewTapped(QMCalloutView&, ui::View&) {}
};

// The bubble over a selected annotation: content in the middle, optional accessories at its
// sides, and an arrow whose tip is the layer's anchor, so the callout's centre in its superview
// is the tip and scale animations grow out of it.
class QMCalloutView : public ui::Control {
  public:
    using ApperanceFactory = std::function<std::shared_ptr<QMCalloutApperance>()>;
    // The process-wide appearance for callouts made from now on; empty means the default.
    static void setApperanceClass(ApperanceFactory factory);

    explicit QMCalloutView(const ui::Rect& frame = {});
    QMCalloutView(const ui::Rect& frame, std::shared_ptr<QMCalloutApperance> provider);
    ~QMCalloutView() override;

    const std::shared_ptr<QMCalloutApperance>& apperance() const { return apperance_; }
    double maxWidth() const { return maxWidth_; }
    ui::Size minSize() const { return minSize_; }
    ui::Point basePoint() const { return basePoint_; }

    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<ui::View> view) { contentView_ = std::move(view); }
    QMCalloutViewDelegate* delegate() const { return delegate_; }
    void setDelegate(QMCalloutViewDelegate* delegate) { delegate_ = delegate; }
    const std::shared_ptr<ui::View>& leftAccessoryView() const { return leftAccessory_; }
    void setLeftAccessoryView(std::shared_ptr<ui::View> view);
    const std::shared_ptr<ui::View>& rightAccessoryView() const { return rightAccessory_; }
    void setRightAccessoryView(std::shared_ptr<ui::View> view);

    // Touches inside these count as touches on the accessory, to enlarge small ones.
    ui::Rect leftAccessoryViewTappableFrame;
    ui::Rect rightAccessoryViewTappableFrame;
    bool disableHighlightDrawing = false;

    void sizeToFit();
    // Sizes the callout and places the arrow tip at `anchor` so that the bubble stays inside
    // `rect` horizontally while the arrow keeps clear of the bottom corners.
    void sizeToFitRect(const ui::Rect& rect, ui::Point anchor);
    // Re-sizes after a content change, keeping the arrow where it was relative to the bubble.
    void sizeToFitAndKeepAnchorPoint();
    void layoutSubviews() override;
    void setHighlighted(bool on) override;
    void draw(gfx::Context& ctx) override;

  private:
    void setAccessory(std::shared_ptr<ui::View>& slot, std::shared_ptr<ui::View> view, bool left);
    void takeTaps(ui::View& accessory, bool left);
    void applyBase(double x, double height);

    std::shared_ptr<QMCalloutApperance> apperance_;
    std::shared_ptr<gfx::Image> images_[2][5];
    double maxWidth_ = 0;
    double contentHeightInArrowImage_ = 0;
    double accessoryPadding_ = 0;
    double contentPadding_ = 0;
    ui::Size arrowImageSize_;
    ui::Size bottomLeftCornerImageSize_;
    ui::Size bottomRightCornerImageSize_;
    ui::Size minSize_;
    std::shared_ptr<ui::View> contentView_;
    QMCalloutViewDelegate* delegate_ = nullptr;
    std::shared_ptr<ui::View> rightAccessory_;
    std::shared_ptr<ui::View> leftAccessory_;
    ui::Point basePoint_;
};

// What fitting a callout needs of the map beneath it.
class QMCalloutMapHost {
  public:
    virtual ~QMCalloutMapHost() = default;
    // True while the map is on its way to a new centre.
    virtual bool isAnimating() const = 0;
    // Recentres the map on this point of the callout's container, over `seconds`.
    virtual void recentreOnContainerPoint(ui::Point point, double seconds) = 0;
};

// Fits `callout`, whose arrow tip its owner has placed on the annotation, to the container's
// bounds less `padding` and a further 5 points: the arrow is chosen for `anchor` (a container
// point), or for the rectangle's centre while the map moves; with `fitMap`, the map is moved
// so that the whole bubble lies at least 5 points inside. `owner` is the view the callout is
// shown in, given when the callout is fitted before it is added there (its superview
// otherwise). Answers the correction applied.
ui::Point QMFitCalloutInContainer(QMCalloutView& callout, const ui::View& container,
                                  const ns::EdgeInsets& padding, ui::Point anchor,
                                  QMCalloutMapHost& map, bool fitMap,
                                  const ui::View* owner = nullptr);
