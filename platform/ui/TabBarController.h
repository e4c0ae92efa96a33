#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {

// The bar of tabs at the bottom; the application shows a single tab, so the bar only has to
// know when to hide.
class TabBar : public View {
  public:
    static constexpr double kHeight = 49;
    TabBar();
    Color tintColor() const { return tint_; }
    void setTintColor(Color c);
    void draw(gfx::Context& ctx) override;

  private:
    Color tint_ = Color::white(0.1);
};

// Controllers side by side under a tab bar, one shown at a time. The bar hides while the
// shown controller is a navigation stack whose top asks to hide the bottom bar when pushed.
class TabBarController : public ViewController {
  public:
    TabBarController();
    ~TabBarController() override;

    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
        return children_;
    }
    // Each tab opened through the shared navigator; a controller that is not a navigation
    // stack gets one. URLs that open nothing are skipped.
    void setTabURLs(const std::vector<std::string>& urls);
    size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(size_t index);
    ViewController* selectedViewController() const;
    TabBar& tabBar() { return *bar_; }
    bool isTabBarHidden() const { return bar_->isHidden(); }

    // Told by a child navigation stack after it changed.
    void childStackChanged();

    void loadView() override;

  protected:
    std::vector<ViewController*> visibleChildren() const override;

  private:
    void layoutChild();

    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<TabBar> bar_;
    size_t selected_ = 0;
};

}  // namespace ui
