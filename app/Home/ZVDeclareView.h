#pragma once

#include <string>

#include "app/Kit/ZVBaseViewController.h"

namespace ui {
class TextView;
}

// The disclaimer, opened from the about screen: five numbered paragraphs in a text view that
// neither scrolls nor selects.
class ZVDeclareView : public ZVBaseViewController {
  public:
    static constexpr const char* kCaption = "免责声明";
    static std::string declarationText();

    void loadView() override;
    void viewDidLoad() override;
    void navigationBack() override;
    ui::TextView* textView() const { return textView_.get(); }

  private:
    std::shared_ptr<ui::TextView> textView_;
};
