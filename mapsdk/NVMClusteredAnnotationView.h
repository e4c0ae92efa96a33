#pragma once

#include <memory>
#include <string>

#include "mapsdk/NVMAnnotationView.h"
#include "platform/ui/TableView.h"

namespace gfx {
class Image;
}
class NVMAnnotation;
class NVMClusteredAnnotation;
class QMAnnotationCell;
class QMAnnotationView;

// Shows a group of engine-drawn annotations as one callout listing a row per member, rows
// separated by thin image rows; at most three member rows show at once and the rest scroll.
class NVMClusteredAnnotationView : public NVMAnnotationView,
                                   public NVMAnnotationViewDelegate,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
  public:
    static constexpr double kMemberRowHeight = 44;
    static constexpr int kMaxRowsInSight = 3;
    static constexpr double kMinLeftColumnWidth = 24;
    static constexpr const char* kSeperatorCellIdentifier = "SeperatorCell";

    static std::shared_ptr<NVMClusteredAnnotationView> initWithAnnotation(
        std::shared_ptr<NVMClusteredAnnotation> annotation, std::string reuseIdentifier);
    ~NVMClusteredAnnotationView() override;

    const std::shared_ptr<NVMClusteredAnnotation>& group() const { return group_; }
    // Takes a group; any other model is shown as an empty group.
    void setAnnotation(std::shared_ptr<NVMAnnotation> annotation) override;
    double leftColumnWidth() const { return leftColumnWidth_; }
    double seperatorHeight = 1.0;
    bool canHighlight = true;
    std::shared_ptr<gfx::Image> seperatorImage;

    const std::shared_ptr<ui::TableView>& contentTable() const { return table_; }

    // QMCalloutViewDelegate
    std::shared_ptr<ui::View> contentViewForCalloutView(QMCalloutView& callout) override;
    void calloutViewLayoutContentView(QMCalloutView&, ui::View& content, double maxWidth) override;

    // Table data source and delegate: member k is row 2k, separators between.
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                  const ui::IndexPath& p) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath& p) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& p) override;

    // Show and dismiss of the callout: touches wait until a show animation has settled, and
    // the members hear of it instead of the view's own delegate.
    void willDisplayCalloutWithAnimation(bool animated) override;
    void didDisplayCalloutWithAnimation(bool animated) override;
    void didDismissAnnotationCallout(NVMAnnotationView&) override;

  private:
    explicit NVMClusteredAnnotationView(std::string reuseIdentifier);
    std::shared_ptr<QMAnnotationView> member(size_t index) const;
    size_t memberCount() const;
    void configure(QMAnnotationCell& cell, const std::shared_ptr<QMAnnotationView>& member) const;
    void observeMembers(bool on);
    void memberChanged(NVMAnnotation& member);

    std::shared_ptr<NVMClusteredAnnotation> group_;
    double leftColumnWidth_ = kMinLeftColumnWidth;
    std::shared_ptr<ui::TableView> table_;
};
