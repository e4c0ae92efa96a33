#pragma once

#include <memory>
#include <string>

#include "mapengine/interface/ios/mapsdk/QMCalloutView.h"
#include "platform/ui/TableView.h"

namespace gfx {
class Image;
}
class NVMClusteredAnnotation;
class QMAnnotationCell;
class QMAnnotationView;

// Shows a group of engine-drawn annotations as one callout listing a row per member, rows
// separated by thin image rows; at most three member rows show at once and the rest scroll.
class NVMClusteredAnnotationView : public ui::View,
                                   public QMCalloutViewDelegate,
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

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<NVMClusteredAnnotation>& annotation() const { return annotation_; }
    void setAnnotation(std::shared_ptr<NVMClusteredAnnotation> annotation);
    double leftColumnWidth() const { return leftColumnWidth_; }
    double seperatorHeight = 1.0;
    bool canHighlight = true;
    std::shared_ptr<gfx::Image> seperatorImage;

    // The callout listing the members, made on first use with this view as its delegate.
    QMCalloutView& calloutView();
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

    // Show and dismiss of the callout: touches wait until a show animation has settled.
    void willDisplayCalloutWithAnimation(bool animated);
    void didDisplayCalloutWithAnimation(bool animated);
    void didDismissAnnotationCallout();

  private:
    NVMClusteredAnnotationView(std::shared_ptr<NVMClusteredAnnotation> annotation,
                               std::string reuseIdentifier);
    std::shared_ptr<QMAnnotationView> member(size_t index) const;
    size_t memberCount() const;
    void configure(QMAnnotationCell& cell, const std::shared_ptr<QMAnnotationView>& member) const;
    void observeMembers(bool on);
    void memberChanged(QMAnnotationView& member);

    std::string reuseIdentifier_;
    std::shared_ptr<NVMClusteredAnnotation> annotation_;
    double leftColumnWidth_ = kMinLeftColumnWidth;
    std::shared_ptr<QMCalloutView> callout_;
    std::shared_ptr<ui::TableView> table_;
};
