#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {
class Button;
}
class GasTypeSelectView;

class GasTypeSelectViewDelegate {
  public:
    virtual ~GasTypeSelectViewDelegate() = default;
    virtual void GasTypeSelectViewTouchedButton(GasTypeSelectView&, ui::Button&) = 0;
};

// The petrol-station brand bar shown while the petrol-station category is on; the chosen brand
// is kept in the preferences as the category keyword the map screens search for.
class GasTypeSelectView : public ui::View {
  public:
    // Selects the button of the stored brand (none when the stored keyword is no brand's).
    explicit GasTypeSelectView(const ui::Rect& frame);

    ui::Button& allButton() { return *buttons_[0]; }
    ui::Button& CNPCButton() { return *buttons_[1]; }
    ui::Button& SinopecButton() { return *buttons_[2]; }
    ui::Button& otherButton() { return *buttons_[3]; }
    const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return buttons_; }
    void setDelegate(std::weak_ptr<GasTypeSelectViewDelegate> d) { delegate_ = std::move(d); }

    std::shared_ptr<ui::Button> buttonWithName(const std::string& title);
    void configWithTitle(const std::string& title);
    void sendLogWithTitle(const std::string& title);
    static std::string gasTypeFromTitle(const std::string& title);
    static std::string titleFromGasType(const std::string& keyword);

    // Touches that miss the buttons stop here.
    void touchesBegan(const ui::Touches&) override {}
    void touchesEnded(const ui::Touches&) override {}

  private:
    void touched(ui::Button& button);

    std::vector<std::shared_ptr<ui::Button>> buttons_;
    std::weak_ptr<GasTypeSelectViewDelegate> delegate_;
};
