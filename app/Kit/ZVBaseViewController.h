#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Navigator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace gfx {
class Image;
}
namespace ui {
class Label;
}

// Posted (no object, no user info) each time a screen built on ZVBaseViewController is about
// to disappear; the toasts count these.
inline constexpr const char* kZVBaseViewControllerWillDisappearNotification =
    "ZuvoBaseViewControllerWillDisappearNotification";

// Tags of the picture views the bases put behind a bar that cannot take a background picture.
inline constexpr int kBaseBarBackgroundTag = 110001;
inline constexpr int kTableBarBackgroundTag = 120011;
inline constexpr int kWebBarBackgroundTag = 120012;

// What the bar's buttons send a screen; both do nothing unless the screen overrides them.
class NavigationAction {
  public:
    virtual ~NavigationAction() = default;
    virtual void navigationBack() {}
    virtual void navigationForward() {}
};

// Opens a screen URL animated, with the query's values, and answers the screen opened.
std::shared_ptr<ui::ViewController> openURL(const std::string& path,
                                            const std::optional<ui::URLQuery>& query);

// The base of every full screen: the bar picture and back button, a centred caption, the
// screen colour, sliding the bar away and back, and the will-disappear notice.
class ZVBaseViewController : public ui::ViewController, public NavigationAction {
  public:
    static constexpr double kSlideOutSeconds = static_cast<double>(0.2f);
    static constexpr double kSlideInSeconds = 0.25;
    static constexpr double kBarTopAfterSlideIn = 20;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    virtual void setupNavigationBar();

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);
    const std::shared_ptr<gfx::Image>& navbarImage() const { return navbarImage_; }
    void setNavbarImage(std::shared_ptr<gfx::Image> image) { navbarImage_ = std::move(image); }
    const std::function<void()>& slideBlock() const { return slideBlock_; }
    void setSlideBlock(std::function<void()> block) { slideBlock_ = std::move(block); }
    bool slided() const { return slided_; }

    void slideOutNavigationBarAnnimated(bool animated, std::function<void()> completion);
    void slideInNaivgationBarAnnimated(bool animated, std::function<void()> completion);
    void slideOutCompletion();
    void slideInCompletion();

    // Every screen answers no; the screens that take the map's messages answer yes.
    virtual bool shouldAssignAsProcessMapViewDelegate() const { return false; }

  private:
    std::string caption_;
    std::shared_ptr<gfx::Image> navbarImage_;
    std::function<void()> slideBlock_;
    bool slided_ = false;
};

// The same bar, back button and caption for table screens.
class ZVBaseTableViewController : public ui::ViewController, public NavigationAction {
  public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    virtual void setupNavigationBar();
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);

  private:
    std::string caption_;
};

// The base of screens that show a web page: the same green bar, back button and caption.
class ZVBaseWebViewController : public ui::WebController, public NavigationAction {
  public:
    using ui::WebController::WebController;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);
    // Upright portrait only.
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        return o == ui::orientation::kPortrait;
    }

  private:
    void setupNavigationBar();
    std::string caption_;
};
