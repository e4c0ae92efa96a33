#pragma once

#include <memory>
#include <string>

#include "app/Favourites/ZVLoginViewController.h"

namespace ns {
class Timer;
}

// Registration, first step: a mobile number and a password. The password goes to the user
// centre as typed, which judges it; the code screen is handed it outside its URL.
class ZVEnrollViewController : public ZVBaseViewController,
                               public ZVRequestModelObserver,
                               public ui::TextFieldDelegate {
  public:
    enum Tag {
        kPhoneField = 200010,
        kPasswordField = 200011,
        kNextButton = 200012,
        kPhoneRow = 200014,
        kPasswordRow = 200015,
        kPhoneLabel = 200016,
        kPasswordLabel = 200017,
    };

    ZVEnrollViewController(const std::string& url = {}, const ui::URLQuery& query = {});
    ~ZVEnrollViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void navigationBack() override;

    void next();
    ZVInsetsTextField& phoneField() { return *phone_; }
    ZVInsetsTextField& passwordField() { return *password_; }
    const std::shared_ptr<ZVEnrollRequestModel>& requestModel() const { return requestModel_; }

    void modelDidFinishLoad(ZVBaseJsonRequestModel& model) override;
    void modelDidFailLoadWithError(ZVBaseJsonRequestModel& model, const ns::Error&) override;
    void modelDidCancelLoad(ZVBaseJsonRequestModel& model) override;
    bool shouldReturn(ui::TextField& field) override;

  private:
    std::shared_ptr<ZVInsetsTextField> phone_, password_;
    std::shared_ptr<ZVEnrollRequestModel> requestModel_;
};

// Registration, second step: the code of the SMS, and a new code after a 60 s countdown that
// every code screen of the process shares.
class ZVVerifyCodeInputViewController : public ZVBaseViewController, public ZVRequestModelObserver {
  public:
    static constexpr int kCountdownSeconds = 60;
    enum Tag {
        kCodeField = 30002,
        kCodeLabel = 30003,
        kCompleteButton = 300001,
        kCodeRow = 300004,
        kSentLabel = 300005,
        kAgainButton = 300006,
        kCountdownLabel = 300007,
        kAgainTitle = 300008,
    };

    // The query names the number; the password is handed over by the opener.
    ZVVerifyCodeInputViewController(const std::string& url = {}, const ui::URLQuery& query = {});
    ZVVerifyCodeInputViewController(std::string telephone, std::string password);
    ~ZVVerifyCodeInputViewController() override;

    const std::string& telephone() const { return telephone_; }
    void setPassword(std::string password) { password_ = std::move(password); }

    void viewDidLoad() override;
    void viewDidUnload() override;
    void navigationBack() override;

    void countDown();
    void stopCountDown();
    void complete();
    void reget();
    // The process-wide counter.
    static int counter();

    ZVInsetsTextField& codeField() { return *code_; }
    ui::Button& againButton() { return *again_; }
    ui::Label& countdownLabel() { return *countdown_; }
    ui::Label& sentLabel() { return *sent_; }

    void modelDidFinishLoad(ZVBaseJsonRequestModel& model) override;
    void modelDidFailLoadWithError(ZVBaseJsonRequestModel& model, const ns::Error&) override;
    void modelDidCancelLoad(ZVBaseJsonRequestModel& model) override;

  private:
    void tick();
    std::string telephone_, password_;
    std::shared_ptr<ZVInsetsTextField> code_;
    std::shared_ptr<ui::Button> again_;
    std::shared_ptr<ui::Label> countdown_, sent_;
    std::shared_ptr<ZVEnrollConfirmRequestModel> confirmModel_;
    std::shared_ptr<ZVEnrollRequestModel> verifyCodeModel_;
    std::shared_ptr<ns::Timer> timer_;
};
