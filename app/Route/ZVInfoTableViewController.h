#pragma once

#include <functional>
#include <memory>

#include "app/Kit/ZVKitHelpers.h"
#include "app/Route/ZVExpandableView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

// Supplies the view above the step table (null for none).
class ZVInfoTableStyleDelegate {
  public:
    virtual ~ZVInfoTableStyleDelegate() = default;
    virtual std::shared_ptr<ui::View> headerViewForInfoTable() = 0;
};

// A row of the route step table: its selected look is a background of the highlight colour
// (or the kit's selection pattern); while the finger is down the labels keep their colours.
class ZVDriveInfoTableViewCell : public ZVTableViewCell {
  public:
    using ZVTableViewCell::ZVTableViewCell;
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
};

// Holds the route step table inside the draggable panel, with the header above it and the
// shadows that tell there is more to scroll. The panel is the controller's view.
class ZVInfoTableViewController : public ui::ViewController, public ZVExpandableViewDelegate {
  public:
    static constexpr double kHandleHeight = ZVExpandableView::kHandleHeight;
    static constexpr int kHeaderTag = 10013;
    static constexpr int kTopShadowTag = 10011;
    static constexpr int kBottomShadowTag = 10012;
    static constexpr double kShadowHeight = 6;

    static std::shared_ptr<ZVInfoTableViewController> initWithWidth(double width, double maxHeight,
                                                                    double minHeight,
                                                                    double parentViewHeight);
    ZVInfoTableViewController(double width, double maxHeight, double minHeight,
                              double parentViewHeight);
    ~ZVInfoTableViewController() override;

    double width() const { return width_; }
    double maxHeight() const { return maxHeight_; }
    double minHeight() const { return minHeight_; }
    void setMinHeight(double h);
    bool dragable() const { return dragable_; }
    void setDragable(bool on);
    void setDelegate(std::weak_ptr<ui::TableViewDelegate> d);
    void setDatasource(std::weak_ptr<ui::TableViewDataSource> d);
    void setStyleDelegate(ZVInfoTableStyleDelegate* d) { styleDelegate_ = d; }

    // Loaded with the view.
    ZVExpandableView* expandableView() const { return expandableView_.get(); }
    ui::TableView* tableView() const { return tableView_.get(); }
    double height() const { return expandableView_ ? expandableView_->frame().height : 0; }

    void shrinkToMinHeightAnimated(bool animated);
    void expendsToMaxHeightAnimated(bool animated);
    void changeToHeight(double h, bool animated, std::function<void()> finish = {});
    void scrollToCellIndex(int row, bool animated);

    void reloadData();
    void showTopShader();
    void hideTopShader();
    void showBottomShader();
    void hideBottomShader();
    void refreshShader();

    void viewDidLoad() override;
    void viewDidUnload() override;
    unsigned supportedInterfaceOrientations() const override;

    void expandableViewWillStartDraging(ZVExpandableView&, double) override {}
    void expandableViewDidChangeToHeight(ZVExpandableView&, double h) override;
    void expandableViewWillAnimateToHeight(ZVExpandableView&, double h) override;
    void expandableViewEndedDrag(ZVExpandableView&, double) override {}

  private:
    void placeHeader(const std::shared_ptr<ui::View>& header);
    ui::View* bottomShadow() const;

    double width_, maxHeight_, minHeight_, parentViewHeight_;
    bool dragable_ = true;
    std::shared_ptr<ZVExpandableView> expandableView_;
    std::shared_ptr<ui::TableView> tableView_;
    std::weak_ptr<ui::TableViewDelegate> delegate_;
    std::weak_ptr<ui::TableViewDataSource> datasource_;
    ZVInfoTableStyleDelegate* styleDelegate_ = nullptr;
};
