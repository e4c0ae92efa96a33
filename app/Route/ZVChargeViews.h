#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Queries/DriveNavigationInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

// The route's toll stations as a dimmed full-screen pop-up holding a white card: column
// titles, one row per station where a toll is paid, and the totals. Main thread only.

// The tags that charge, in route order: sub-steps' tags stand in for their step's, and a tag
// charges when it is a paid toll (as the route's charge counts it) and names the place where
// charging began. At most `count` of them.
std::vector<DriveNavigationTagPtr> ZVQualifyingTollTags(
    const std::vector<DriveNavigationStepPtr>& steps, size_t count);

class ZVChargeHeaderView : public ui::View {
  public:
    ZVChargeHeaderView(const ui::Rect& frame, int colCount, std::vector<std::string> names);
    void draw(gfx::Context& ctx) override;

  private:
    void buildLabels();
    int colCount_;
    std::vector<std::string> names_;
};

class ZVNewChargeContentView : public ui::View {
  public:
    ZVNewChargeContentView(std::vector<DriveNavigationStepPtr> steps, size_t chargeCount);
    // 40 per row and half a point between rows; nothing for no rows.
    static double heightForCount(size_t n);
    void draw(gfx::Context& ctx) override;

  private:
    void loadContents();
    std::vector<DriveNavigationStepPtr> steps_;
    size_t chargeCount_;
};

class ZVChargeBottomView : public ui::View {
  public:
    ZVChargeBottomView(const ui::Rect& frame, float fee, float distance, int colCount);
    void draw(gfx::Context& ctx) override;

  private:
    void buildLabels();
    int colCount_;
    float fee_, distance_;
};

class ZVChargeDetailView : public ui::View {
  public:
    static const std::vector<std::string>& columnTitles();
    static double heightForCount(size_t n);

    ZVChargeDetailView(const ui::Rect& frame, const std::string& title,
                       const std::vector<DriveNavigationStepPtr>& steps, size_t chargeCount);
    static void getTotalDistance(float* distance, float* price,
                                 const std::vector<DriveNavigationStepPtr>& steps, size_t n);

    void closeClicked() { closed(); }
    void closed();

    ui::ScrollView* scrollView() const { return scroll_.get(); }
    ZVNewChargeContentView& contentView() const { return *content_; }
    ZVChargeBottomView* bottomView() const { return bottom_.get(); }
    ui::Button& closeButton() const { return *close_; }
    bool hasShades() const { return static_cast<bool>(topShade_); }

  private:
    std::shared_ptr<ui::ScrollView> scroll_;
    std::shared_ptr<ZVNewChargeContentView> content_;
    std::shared_ptr<ZVChargeBottomView> bottom_;
    std::shared_ptr<ui::Button> close_;
    std::shared_ptr<ui::ImageView> topShade_, bottomShade_;
};

class ZVNewChargeView : public ui::View {
  public:
    static constexpr const char* kTitle = "收费详情";
    static constexpr double kCardX = 30, kCardY = 117, kCardWidth = 260;

    ZVNewChargeView(const std::string& title, const std::vector<DriveNavigationStepPtr>& steps,
                    size_t chargeCount);
    void show();
    void dismiss();
    ZVChargeDetailView& card() const { return *card_; }
    void touchesEnded(const ui::Touches& touches) override;

  private:
    std::shared_ptr<ZVChargeDetailView> card_;
};
