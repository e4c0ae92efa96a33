#pragma once

#include <memory>
#include <string>

#include "app/Kit/ZVBaseViewController.h"
#include "app/Queries/VersionInfo.h"
#include "platform/gfx/Font.h"

class ZuvoPreference;
namespace ui {
class Button;
class Label;
class ScrollView;
}  // namespace ui

// The map-approval line under the about screen; five touches turn it into a build line for
// support staff.
class QMDisclaimerView : public ui::View {
  public:
    static constexpr int kTouchesForBuildText = 5;

    // `navEngineVersion`: the guidance engine's version text that the application holds.
    explicit QMDisclaimerView(const std::string& navEngineVersion);
    bool showBuildNumber() const { return touches_ >= kTouchesForBuildText; }
    const std::string& buildText() const { return buildText_; }
    // The line drawn now.
    const std::string& shownText() const;

    void touchesEnded(const ui::Touches& touches) override;
    void draw(gfx::Context& ctx) override;

  private:
    int touches_ = 0;
    std::string buildText_;
};

// The logo, name, version, copyright and supplier lines, the disclaimer link, and a panel for
// a newer version of the application when one is known.
class ZVAboutViewController : public ZVBaseViewController, public VersionInfoQueryDelegate {
  public:
    static constexpr int kTitleTag = 100;
    static constexpr int kDataInfoTag = 101;
    static constexpr int kDisclaimerTag = 102;
    static constexpr int kNewVersionTag = 103;
    static constexpr const char* kProductName = "Zuvo导航";
    static constexpr const char* kApprovalText = "审图号：GS(2026)0815号";
    static constexpr const char* kStorePage = "https://apps.zuvo.cn/zuvo-navigation";

    explicit ZVAboutViewController(std::string navEngineVersion = {});
    ~ZVAboutViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        return o == ui::orientation::kPortrait;
    }

    std::shared_ptr<ui::Label> labelWithText(const std::string& text, const gfx::Font& font,
                                             double y);
    std::shared_ptr<ui::Label> labelWithText(const std::string& text, double x, double y);
    std::shared_ptr<ui::View> dataInfoView();
    std::shared_ptr<ui::View> versionInfoView(const VersionInfo& info);
    void showViewWithVersionInfo(std::shared_ptr<VersionInfo> info);
    void animateToFrame(const ui::Rect& frame);
    void gotoDownload();
    void declare();
    void navigationBack() override;

    void versionInfoQuery(VersionInfoQuery& query, std::shared_ptr<VersionInfo> info) override;

    ui::View& contentView() { return *content_; }
    ui::Button& declareButton() { return *declareButton_; }
    const std::shared_ptr<VersionInfoQuery>& query() const { return query_; }

  private:
    std::string navEngineVersion_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::View> content_;
    std::shared_ptr<ui::Button> declareButton_;
    std::shared_ptr<VersionInfoQuery> query_;
};
