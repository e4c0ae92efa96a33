#pragma once

#include <string>

#include "app/Kit/ZVBaseViewController.h"
#include "platform/ui/WebView.h"

// The base of screens that show a web page under the application's green bar, with the back
// button and a centred caption. Screens built on it answer the back button and the page
// loads; the base shows no loading indicator and no load failures.
class ZVBaseWebViewController : public ui::WebController, public NavigationAction {
  public:
    using ui::WebController::WebController;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        return o == ui::orientation::kPortrait;
    }

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);

  private:
    void setupNavigationBar();
    std::string caption_;
};
