#pragma once

// A screen for suites that need something under or beside the screens they test (a root to
// push on, a target to recognise by URL): the usual bar with a caption and the screen's name
// in the middle, and back pops it.

#include <memory>
#include <string>

#include "app/Kit/ZVBaseViewController.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"

class StubScreen : public ZVBaseViewController {
  public:
    explicit StubScreen(std::string screenName, std::string caption = {})
        : screenName_(std::move(screenName)) {
        setCaption(caption.empty() ? screenName_ : caption);
    }
    const std::string& screenName() const { return screenName_; }

    void viewDidLoad() override {
        ZVBaseViewController::viewDidLoad();
        const ui::Rect bounds = view()->bounds();
        auto note = std::make_shared<ui::Label>(
            ui::Rect{20, bounds.height / 2 - 40, bounds.width - 40, 80});
        note->setBackgroundColor(ui::Color::clear());
        note->setFont(gfx::Font::system(16));
        note->setTextAlignment(gfx::TextAlign::kCenter);
        note->setText(screenName_);
        view()->addSubview(note);
    }
    void navigationBack() override {
        if (auto* nav = navigationController()) nav->popViewController(true);
    }

  private:
    std::string screenName_;
};

// One made from its URL and query, which it keeps.
class StubURLScreen : public StubScreen {
  public:
    StubURLScreen(std::string screenName, std::string url, ui::URLQuery query)
        : StubScreen(std::move(screenName)), url_(std::move(url)), query_(std::move(query)) {}
    const std::string& url() const { return url_; }
    const ui::URLQuery& query() const { return query_; }

  private:
    std::string url_;
    ui::URLQuery query_;
};
