#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Kit/ZVBaseViewController.h"
#include "platform/ui/TextView.h"

namespace net {
class Request;
}
namespace ui {
class Button;
class Label;
}  // namespace ui

inline constexpr size_t kFeedbackMaxLength = 1000;  // UTF-16 units
inline constexpr double kFeedbackTimeoutSeconds = 20;
inline constexpr const char* kFeedbackPath = "/feedbackserver";

// The user's opinion, posted as a GBK form to the feedback service. A text not yet accepted by
// the service survives leaving the screen.
class ZVFeedbackViewController : public ZVBaseViewController, public ui::TextViewDelegate {
  public:
    ZVFeedbackViewController();
    ~ZVFeedbackViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        return o == ui::orientation::kPortrait;
    }

    void submitFeedback();
    void showLoadingView();
    void didFinishSubmitFeedback(net::Request& request);
    void didFailSubmitFeedback(net::Request& request);
    void navigationBack() override;

    bool shouldChangeText(ui::TextView&, size_t location, size_t length,
                          const std::string& replacement) override;
    void didChange(ui::TextView&) override;

    ui::TextView& textView() { return *textView_; }
    ui::Button& submitButton() { return *submitButton_; }
    bool placeholderShown() const;
    bool submitted() const { return submitted_; }

    // The form fields in the order they are sent.
    static std::vector<std::pair<std::string, std::string>> formFields(const std::string& text);
    // Blanks and tabs off both ends; line breaks stay.
    static std::string trimmedOfBlanks(const std::string& text);

  private:
    void cancelRequest();
    // The text not yet accepted, kept for the next visit (cleared when empty).
    void saveDraft();
    void hideLoadingView();
    void refreshPlaceholderAndButton();
    static void toastOnce(const std::string& text);

    std::shared_ptr<ui::TextView> textView_;
    std::shared_ptr<ui::Label> placeholder_;
    std::shared_ptr<ui::Button> submitButton_;
    std::shared_ptr<net::Request> request_;
    bool submitted_ = false;
    std::vector<uint64_t> observers_;
};
