#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Query/QMURLShortener.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Share/ZVShareBindButton.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Share/ZVWeiXinShareSelectView.h"
#include "geo/MapGeometry.h"
#include "platform/phone/Composers.h"
#include "platform/ui/View.h"

namespace ui {
class ViewController;
}
class ZVSharedView;

class ZVSharedViewDelegate {
  public:
    virtual ~ZVSharedViewDelegate() = default;
    // Around the short-link request: the screens show a loading view between the two.
    virtual void ZVSharedViewStartQueryUrl(ZVSharedView&) {}
    virtual void ZVSharedViewFinishQueryUrl(ZVSharedView&, bool /*failed*/) {}
    // A WeChat share has answered and its picker has gone, leaving the panel below the bottom
    // of its screen where the picker's slide put it: the screen takes the panel away and shows
    // what it covered.
    virtual void ZVSharedViewDidGoDown(ZVSharedView&) {}
};

// The panel that slides up from the bottom of a map screen to share a place: Sina Weibo,
// Tencent Weibo, QZone and WeChat, then SMS and mail. It fetches a short link to the place once,
// appends it and the product tag to the text, and hands the text to the chosen target.
class ZVSharedView : public ui::View,
                     public ZVShareCenterDelegate,
                     public QMURLShortenerDelegate,
                     public ZVWeiXinShareSelectViewDelegate,
                     public ZVAlertViewDelegate,
                     public platform::compose::MessageComposerDelegate,
                     public platform::compose::MailComposerDelegate {
  public:
    static constexpr double kWidth = 320;
    static constexpr double kHeight = 200;
    static constexpr double kHandleHeight = 21;
    static constexpr int kContentTag = 1082228;
    static constexpr int kWeiXinSelectTag = 1082229;
    static constexpr double kPanelSeconds = 0.5;
    static constexpr double kPickerSeconds = 0.3;
    enum ButtonIndex : int {
        kButtonIndexSinaWeibo = 0,
        kButtonIndexTecentWeibo = 1,
        kButtonIndexQZone = 2,
        kButtonIndexWeiXin = 3,
        kButtonIndexSMS = 4,
        kButtonIndexEmail = 5,
    };
    static constexpr const char* kSmsButton = "smsbutton";
    static constexpr const char* kEmailButton = "emailbutton";

    // Where the shared map is: its centre in map units, its zoom level and the user's fix.
    struct MapState {
        NVMMapPoint center{0, 0};
        int level = 0;
        std::optional<NVMCoordinate> userLocation;
    };
    // The shell hands in its shared map view's state; none gives a zero centre.
    static void setMapStateProvider(std::function<MapState()> provider);
    static MapState mapState();

    // A place object that answers the place questions (a search result, a favourite...).
    static std::shared_ptr<ZVSharedView> initWithPoi(const std::any& poi,
                                                     std::weak_ptr<ui::ViewController> vc);
    static std::shared_ptr<ZVSharedView> initWithlocationAndViewController(
        std::weak_ptr<ui::ViewController> vc);
    static std::shared_ptr<ZVSharedView> initWithAnnotation(
        const std::optional<std::string>& title, const std::optional<std::string>& subtitle,
        NVMCoordinate coordinate, std::weak_ptr<ui::ViewController> vc);

    ZVSharedView();
    ~ZVSharedView() override;

    // The one SMS composer made ahead, so that the first one opens at once; safe on any thread.
    static void createSharedMessageComposeViewController();
    static bool hasSharedMessageComposer();

    // Sliding (the picker first, when on show).
    void scrollUpToView(ui::View& view, std::function<void()> finished = {});
    // Up where a person sees it: not slid down below its screen nor taken away.
    bool isOnScreen() const;
    void scrollDownFromView(ui::View& view, std::function<void()> finished = {},
                            bool remove = true);
    void showWeiXinSelectView(std::function<void()> finished = {});
    void hideWeiXinSelectView(std::function<void()> finished = {});

    // A target button's action, by its tag.
    void share(int tag);
    virtual void onSMSSharedButtonTouched();
    virtual void onEMailSharedButtonTouched();
    virtual void shareToThirdPlatform(int platform);
    virtual void getShareShortURL();

    void URLShortenerDidShortenURL(QMURLShortener&,
                                   const std::optional<std::string>& link) override;
    void selectWeiXinFriend() override;
    void selectWeiXinFriends() override;
    void alertViewClickedButtonAtIndex(ZVAlertView&, int index) override;
    void succeedShareTo(int platform) override;
    void failedShareTo(int platform, const ns::Error& error) override;

    std::shared_ptr<ui::ViewController> superViewController() const {
        return superViewController_.lock();
    }
    void setSuperViewController(std::weak_ptr<ui::ViewController> vc) {
        superViewController_ = std::move(vc);
    }
    std::shared_ptr<ZVSharedViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZVSharedViewDelegate> d) { delegate_ = std::move(d); }
    // The annotation view the panel was made for, held for the screen.
    const std::shared_ptr<ui::View>& view() const { return view_; }
    void setView(std::shared_ptr<ui::View> v) { view_ = std::move(v); }
    const std::optional<std::string>& shortURL() const { return shortURL_; }
    void setShortURL(std::optional<std::string> url) { shortURL_ = std::move(url); }
    const std::vector<std::shared_ptr<ZVShareBindButton>>& shareButtons() const { return buttons_; }

    const std::string& shareContent() const { return shareContent_; }
    const std::string& shareTitle() const { return shareTitle_; }
    const std::optional<std::string>& touchedButton() const { return touchedButton_; }
    // The long link to the place that the short-link service shortens.
    std::string longURL() const;

  protected:
    // Builds the look and starts observing; the factories call it once the panel is shared.
    void setUp(std::weak_ptr<ui::ViewController> vc);
    virtual void showSMSViewController();
    virtual void showEmailViewController();
    void shareToWeiXin(const std::string& content, const std::string& caption);
    void openShareScreen(const std::string& text, int platform);
    ui::View* pickerView() const;
    // The picker hidden after a share-centre answer; the delegate hears when nothing of the
    // share is left on its screen.
    void hidePickerAfterAnswer();
    void touchesBegan(const ui::Touches& touches) override;

    std::string shareContent_;
    std::string shareTitle_;
    std::string caption_;
    NVMMapPoint coordinate_{0, 0};
    std::any poi_;
    bool createUrl_ = false;
    std::optional<std::string> touchedButton_;
    int shareBind_ = 0;
    std::optional<std::string> shortURL_;

  private:
    void buildLook();
    void bind(int platform);
    void unbind(int platform);
    static std::shared_ptr<platform::compose::MessageComposer> takeMessageComposer();

    std::weak_ptr<ui::ViewController> superViewController_;
    std::weak_ptr<ZVSharedViewDelegate> delegate_;
    std::shared_ptr<ui::View> view_;
    std::vector<std::shared_ptr<ZVShareBindButton>> buttons_;
    std::shared_ptr<QMURLShortener> shortener_;
};
