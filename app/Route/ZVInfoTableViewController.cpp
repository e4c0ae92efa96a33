#include "app/Route/ZVInfoTableViewController.h"

#include "Common/UI/UIKitExtensions.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

using UIImageCommonExtension::imageWithName;

// Cell.

void ZVDriveInfoTableViewCell::setSelected(bool selected, bool animated) {
    setBackgroundView(selected ? selectionBackground(true) : nullptr);
    ui::TableViewCell::setSelected(selected, animated);
}

void ZVDriveInfoTableViewCell::setHighlighted(bool highlighted, bool) {
    // The inherited highlighting is left out so that labels keep their colours under the finger.
    if (highlighted)
        setBackgroundView(selectionBackground(false));
    else if (!isSelected())
        setBackgroundView(nullptr);
}

// Controller.

ZVInfoTableViewController::ZVInfoTableViewController(double width, double maxHeight,
                                                     double minHeight, double parentViewHeight)
    : width_(width),
      maxHeight_(maxHeight),
      minHeight_(minHeight),
      parentViewHeight_(parentViewHeight) {}

std::shared_ptr<ZVInfoTableViewController> ZVInfoTableViewController::initWithWidth(
    double width, double maxHeight, double minHeight, double parentViewHeight) {
    return std::make_shared<ZVInfoTableViewController>(width, maxHeight, minHeight,
                                                       parentViewHeight);
}

ZVInfoTableViewController::~ZVInfoTableViewController() {
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (expandableView_ && expandableView_->delegate() == this)
        expandableView_->setDelegate(nullptr);
}

unsigned ZVInfoTableViewController::supportedInterfaceOrientations() const {
    return ui::orientation::kMaskPortrait;
}

void ZVInfoTableViewController::setMinHeight(double h) {
    minHeight_ = h;
    if (expandableView_) expandableView_->setMinHeight(h);
}

void ZVInfoTableViewController::setDragable(bool on) {
    if (expandableView_) expandableView_->setDragable(on);
    dragable_ = on;
}

void ZVInfoTableViewController::setDelegate(std::weak_ptr<ui::TableViewDelegate> d) {
    delegate_ = d;
    if (tableView_) tableView_->setDelegate(std::move(d));
}

void ZVInfoTableViewController::setDatasource(std::weak_ptr<ui::TableViewDataSource> d) {
    datasource_ = d;
    if (tableView_) tableView_->setDataSource(std::move(d));
}

void ZVInfoTableViewController::placeHeader(const std::shared_ptr<ui::View>& header) {
    if (header) {
        const double h = header->frame().height;
        header->setFrame({0, kHandleHeight, width_, h});
        header->setTag(kHeaderTag);
        expandableView_->addSubview(header);
        tableView_->setFrame({0, kHandleHeight + h, width_, maxHeight_ - kHandleHeight - h});
    } else {
        tableView_->setFrame({0, kHandleHeight, width_, maxHeight_ - kHandleHeight});
    }
}

void ZVInfoTableViewController::viewDidLoad() {
    expandableView_ =
        ZVExpandableView::initWithWidth(width_, maxHeight_, minHeight_, parentViewHeight_);
    tableView_ = std::make_shared<ui::TableView>();
    placeHeader(styleDelegate_ ? styleDelegate_->headerViewForInfoTable() : nullptr);
    setView(expandableView_);
    expandableView_->addSubview(tableView_);
    expandableView_->setDelegate(this);
    setDragable(dragable_);
    tableView_->setDelegate(delegate_);
    tableView_->setDataSource(datasource_);
    auto shade =
        std::make_shared<ui::ImageView>(ui::Rect{0, tableView_->frame().y, width_, kShadowHeight});
    shade->setImage(imageWithName("table_shade_small"));
    shade->setTag(kTopShadowTag);
    expandableView_->addSubview(shade);
}

void ZVInfoTableViewController::viewDidUnload() {
    expandableView_.reset();
    tableView_.reset();
}

void ZVInfoTableViewController::shrinkToMinHeightAnimated(bool animated) {
    if (expandableView_) expandableView_->shrinkToMinHeightAnimated(animated);
}

void ZVInfoTableViewController::expendsToMaxHeightAnimated(bool animated) {
    if (expandableView_) expandableView_->expendsToMaxHeightAnimated(animated);
}

void ZVInfoTableViewController::changeToHeight(double h, bool animated,
                                               std::function<void()> finish) {
    if (expandableView_) expandableView_->changeToHeight(h, animated, std::move(finish));
}

void ZVInfoTableViewController::scrollToCellIndex(int row, bool animated) {
    if (!tableView_) return;
    tableView_->scrollToRow({0, row}, ui::ScrollPosition::kTop, animated);
    double h = 0;
    if (auto d = delegate_.lock()) h = d->heightForRow(*tableView_, {0, row}).value_or(0);
    changeToHeight(h + minHeight_, animated);
}

void ZVInfoTableViewController::reloadData() {
    if (!tableView_) return;
    auto header = styleDelegate_ ? styleDelegate_->headerViewForInfoTable() : nullptr;
    if (header) {
        if (ui::View* old = expandableView_->viewWithTag(kHeaderTag)) old->removeFromSuperview();
    }
    placeHeader(header);
    tableView_->reloadData();
}

void ZVInfoTableViewController::showTopShader() {
    if (expandableView_)
        if (ui::View* v = expandableView_->viewWithTag(kTopShadowTag)) v->setHidden(false);
}

void ZVInfoTableViewController::hideTopShader() {
    if (expandableView_)
        if (ui::View* v = expandableView_->viewWithTag(kTopShadowTag)) v->setHidden(true);
}

ui::View* ZVInfoTableViewController::bottomShadow() const {
    ui::View* parent = expandableView_ ? expandableView_->superview() : nullptr;
    return parent ? parent->viewWithTag(kBottomShadowTag) : nullptr;
}

void ZVInfoTableViewController::showBottomShader() {
    ui::View* parent = expandableView_ ? expandableView_->superview() : nullptr;
    if (!parent) return;
    ui::View* shade = bottomShadow();
    if (!shade) {
        auto made = std::make_shared<ui::ImageView>();
        made->setImage(imageWithName("table_bottom_shade_small"));
        made->setTag(kBottomShadowTag);
        parent->addSubview(made);
        shade = made.get();
    } else if (shade->superview() != parent) {
        parent->addSubview(shade->shared_from_this());
    } else {
        parent->bringSubviewToFront(shade);
    }
    shade->setFrame({0, parent->bounds().height - kShadowHeight, width_, kShadowHeight});
    shade->setHidden(false);
}

void ZVInfoTableViewController::hideBottomShader() {
    if (ui::View* shade = bottomShadow()) shade->setHidden(true);
}

void ZVInfoTableViewController::refreshShader() {
    if (!tableView_) return;
    const double y = tableView_->contentOffset().y;
    const double c = tableView_->contentSize().height;
    if (y < 0.00001)
        hideTopShader();
    else
        showTopShader();
    if (y + (maxHeight_ - minHeight_) > c - 0.00001)
        hideBottomShader();
    else
        showBottomShader();
}

void ZVInfoTableViewController::expandableViewDidChangeToHeight(ZVExpandableView&, double h) {
    if (h - kHandleHeight > 0 && tableView_)
        tableView_->setFrame({0, kHandleHeight, width_, h - kHandleHeight});
}

void ZVInfoTableViewController::expandableViewWillAnimateToHeight(ZVExpandableView&, double h) {
    expandableViewDidChangeToHeight(*expandableView_, h);
}
