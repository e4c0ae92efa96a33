#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Share/ZVShareBindButton.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Share/ZVTrafficShareOverview.h"
#include "app/Share/ZVWeiXinShareSelectView.h"
#include "platform/ui/TextView.h"

class ZVTrafficShareBindViewDelegate {
  public:
    virtual ~ZVTrafficShareBindViewDelegate() = default;
    virtual std::shared_ptr<gfx::Image> trafficShareImage() { return nullptr; }
    virtual void setShareButtonEnable(bool) {}
};

// The traffic share screen's panel: a ready-made sentence to edit and one button per account;
// a tap posts the sentence and the picture there, after a log-in when needed.
class ZVTrafficShareBindView : public ui::View,
                               public ZVShareCenterDelegate,
                               public ZVAlertViewDelegate,
                               public ZVWeiXinShareSelectViewDelegate,
                               public ui::TextViewDelegate {
  public:
    static constexpr size_t kMaxLength = 109;
    static constexpr const char* kEmptyShareToast = "填写分享信息，TA人才能看到哦";
    static constexpr const char* kProductPagePath = "/u/lowxp";
    static constexpr double kKeyboardSlideSeconds = 0.3;

    static std::shared_ptr<ZVTrafficShareBindView> make(const ui::Rect& frame);
    explicit ZVTrafficShareBindView(const ui::Rect& frame);
    ~ZVTrafficShareBindView() override;

    void setDelegate(std::weak_ptr<ZVTrafficShareBindViewDelegate> d) { delegate_ = std::move(d); }
    void setRouteInfo(DriveNavigationInfoPtr route) { routeInfo_ = std::move(route); }
    void setDestination(std::string destination) { destination_ = std::move(destination); }
    void setTrafficInfo(const ZVTrafficSpans& spans);
    const ZVTrafficSpans& trafficInfo() const { return trafficInfo_; }

    // The sentence for the spans: "现在<destination><words>".
    static std::string shareDescription(const std::string& destination,
                                        const ZVTrafficSpans& spans);
    int trafficJamLevel() const { return ZVTrafficJam::level(trafficInfo_); }
    int trafficLevel() const { return 5 - trafficJamLevel(); }

    void bindSingleThirdAccount(int tag);
    void bindMultyThirdAccount(int tag);
    void selectButton(int tag);
    void share();
    void cancelShare();
    void startShines();
    void stopShines();
    static void saveBindState(bool state, int platform);
    static std::optional<std::string> defaultsKeyOfPlatform(int platform);

    std::shared_ptr<gfx::Image> shareImage();
    bool imageUploading() const { return imageUploading_; }
    const std::vector<std::shared_ptr<ZVShareBindButton>>& bindButtons() const { return buttons_; }
    const std::shared_ptr<ui::TextView>& editor() const { return editor_; }
    const std::shared_ptr<ZVWeiXinShareSelectView>& picker() const { return picker_; }
    int platform() const { return platform_; }

    void selectWeiXinFriend() override;
    void selectWeiXinFriends() override;
    void alertViewClickedButtonAtIndex(ZVAlertView&, int index) override;
    void startUploadImage(const std::shared_ptr<gfx::Image>&) override;
    void stopUploadImage(const std::shared_ptr<gfx::Image>&) override;
    void succeedShareTo(int platform) override;
    void failedShareTo(int platform, const ns::Error& error) override;
    void shareSucceed(const std::vector<int>& succeeded, const std::vector<int>& failed) override;
    bool shouldChangeText(ui::TextView&, size_t location, size_t length,
                          const std::string& replacement) override;
    void didChange(ui::TextView&) override;
    void didBeginEditing(ui::TextView&) override;
    void didEndEditing(ui::TextView&) override;
    void touchesBegan(const ui::Touches& touches) override;
    void layoutSubviews() override;

  private:
    void setUp();
    void bind(int platform);
    void unbind(int platform);
    void showPicker();
    void hidePicker();
    void logShare(int channel);
    // Moves the screen's view up by the keyboard's height or back to where it rests.
    void slideScreen(bool up);

    std::weak_ptr<ZVTrafficShareBindViewDelegate> delegate_;
    DriveNavigationInfoPtr routeInfo_;
    ZVTrafficSpans trafficInfo_;
    std::string destination_;
    std::shared_ptr<gfx::Image> shareImage_;
    bool imageUploading_ = false;
    int platform_ = 0;
    std::optional<double> restY_;
    std::vector<std::shared_ptr<ZVShareBindButton>> buttons_;
    std::shared_ptr<ui::ImageView> editorBackground_;
    std::shared_ptr<ui::TextView> editor_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ZVWeiXinShareSelectView> picker_;
};

// "Zuvo://trafficShare": the traffic picture of the route to a place and the panel to share it.
class ZVTrafficShareViewController : public ZVBaseViewController,
                                     public ZVTrafficShareBindViewDelegate {
  public:
    ZVTrafficShareViewController(const std::string& url, const ui::URLQuery& query);

    const std::string& url() const { return url_; }
    const ui::URLQuery& query() const { return query_; }
    const std::shared_ptr<ZVTrafficShareOverview>& overview() const { return overview_; }
    const std::shared_ptr<ZVTrafficShareBindView>& bindView() const { return bindView_; }

    void loadView() override;
    void viewDidLoad() override;
    void navigationBack() override;
    std::shared_ptr<gfx::Image> trafficShareImage() override;
    void setShareButtonEnable(bool on) override;
    int trafficLevel() const;
    void share();

  private:
    std::string url_;
    ui::URLQuery query_;
    DriveNavigationInfoPtr route_;
    ZVTrafficSpans spans_;
    std::string destination_;
    std::shared_ptr<ZVTrafficShareOverview> overview_;
    std::shared_ptr<ZVTrafficShareBindView> bindView_;
};
