#pragma once

#include <memory>
#include <string>

#include "Common/Model/Poi.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The address line of a candidate: its address, else its province and city as far as known.
namespace QueryRecommendDetailZuvo {
std::string getAddress(const QueryRecommendDetail& detail);
}

class ZVPoiCustomCell;

class ZVPoiCustomCellDelegate {
  public:
    virtual ~ZVPoiCustomCellDelegate() = default;
    virtual void selectPoiFeature(ZVPoiCustomCell&, const QueryRecommendDetailPtr&) {}
    virtual void startNav(ZVPoiCustomCell&, const QueryRecommendDetailPtr&) {}
};

// A candidate destination in the candidate list: its badge, name and address in a button that
// picks it, and a navigate button at the right.
class ZVPoiCustomCell : public ui::TableViewCell {
  public:
    static constexpr const char* kIdentifier = "KeywordCell";

    ZVPoiCustomCell();

    const QueryRecommendDetailPtr& poi() const { return poi_; }
    void setPoi(QueryRecommendDetailPtr poi) { poi_ = std::move(poi); }
    void setIndexIamge(std::shared_ptr<gfx::Image> image) { indexIamge_ = std::move(image); }
    void setDelegate(ZVPoiCustomCellDelegate* d) { delegate_ = d; }
    void setCellSelected(bool selected);
    bool isCellSelected() const { return cellSelected_; }

    ui::Label& nameLabel() const { return *name_; }
    ui::Label& addressLabel() const { return *address_; }
    ui::ImageView& badge() const { return *badge_; }
    ui::Button& selectButton() const { return *select_; }
    ui::Button& navButton() const { return *nav_; }

    void layoutSubviews() override;
    void prepareForReuse() override;

  private:
    QueryRecommendDetailPtr poi_;
    std::shared_ptr<gfx::Image> indexIamge_;
    ZVPoiCustomCellDelegate* delegate_ = nullptr;
    std::shared_ptr<ui::Button> select_, nav_;
    std::shared_ptr<ui::ImageView> badge_, separatorH_, separatorV_;
    std::shared_ptr<ui::Label> name_, address_;
    bool cellSelected_ = false;
};
