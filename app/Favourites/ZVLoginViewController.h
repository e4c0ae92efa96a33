#pragma once

#include <memory>
#include <string>

#include "app/Favourites/ZVUserCenterRequest.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVKitHelpers.h"
#include "platform/ui/TextField.h"

namespace ui {
class Button;
class View;
}  // namespace ui

// What the account screens share: the rows of a label and a field on the field picture, the
// trimming of what was typed, and where a finished login or registration returns to.
namespace account_form {

inline constexpr double kRowHeight = 47;
inline constexpr double kToastSeconds = 5;

// A row at `frame` with its label and field; the field is returned, the row added to `parent`.
std::shared_ptr<ZVInsetsTextField> addRow(ui::View& parent, const ui::Rect& frame,
                                          const std::string& label, int rowTag, int labelTag,
                                          int fieldTag, double labelX = 0);
// Spaces and tabs off both ends.
std::string trimmed(const std::string& text);
// The 11-digit mobile number rule of the user centre.
bool isMobileNumber(const std::string& number);
// Whether the navigation stack holds the favourites screen, or the settings screen.
bool stackHoldsFavourites(const ui::ViewController& screen);
// The first settings or favourites screen from the bottom of the stack, if any.
std::shared_ptr<ui::ViewController> returnPoint(const ui::ViewController& screen,
                                                bool* isFavourites = nullptr);
// The settings screen in the stack, if any.
std::shared_ptr<ui::ViewController> settingsScreen(const ui::ViewController& screen);
void showToast(const std::string& text, int maxSkipPageCount = 0);

}  // namespace account_form

// The login screen: an account and a password; registration, password reset and the social
// networks' logins lead on from it.
class ZVLoginViewController : public ZVBaseViewController,
                              public ZVRequestModelObserver,
                              public ui::TextFieldDelegate {
  public:
    enum Tag {
        kAccountField = 100010,
        kPasswordField = 100011,
        kLoginButton = 100012,
        kEnrollButton = 100013,
        kForgotButton = 100014,
        kAccountRow = 100015,
        kPasswordRow = 100016,
        kAccountLabel = 100017,
        kPasswordLabel = 100018,
        kHeaderPanel = 100020,
        kQQButton = 100021,
        kRenrenButton = 100022,
        kSinaButton = 100023,
        kOtherAccountsLabel = 100024,
    };

    ZVLoginViewController(const std::string& url = {}, const ui::URLQuery& query = {});
    ~ZVLoginViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void navigationBack() override;
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        return o == ui::orientation::kPortrait;
    }

    void login();
    void enroll();
    void getPassword();
    void thirdPartyLogin(const std::string& provider, int event);

    ZVInsetsTextField& accountField() { return *account_; }
    ZVInsetsTextField& passwordField() { return *password_; }
    ui::Button& forgotButton() { return *forgot_; }
    const std::shared_ptr<ZVLoginRequestModel>& requestModel() const { return requestModel_; }

    void modelDidFinishLoad(ZVBaseJsonRequestModel& model) override;
    void modelDidFailLoadWithError(ZVBaseJsonRequestModel& model, const ns::Error&) override;
    void modelDidCancelLoad(ZVBaseJsonRequestModel& model) override;
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    bool shouldClear(ui::TextField& field) override;
    bool shouldReturn(ui::TextField& field) override;

  private:
    void hideLoading();
    std::shared_ptr<ZVInsetsTextField> account_, password_;
    std::shared_ptr<ui::Button> forgot_;
    std::shared_ptr<ZVLoginRequestModel> requestModel_;
};
