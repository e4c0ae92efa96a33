#pragma once

#include <optional>
#include <string>

#include "app/Home/ZVTrafficView.h"

// The card the home page makes: a traffic card that can also show a short message with a face
// (the user is already near the place); while the message is up it ignores loading and fly-in.
class ZVCompositeTrafficView : public ZVTrafficView {
  public:
    enum MessageTag : int { kMessageLabelTag = 10110, kFaceTag = 10111 };

    // A message clears route, traffic and hint.
    void setMessage(const std::optional<std::string>& message);
    const std::optional<std::string>& message() const { return message_; }
    std::string text() const override;

    void showStaticLoading() override;
    void startLoading() override;
    void resumeLoading() override;
    void stopLoading() override;
    void stopAndRemoveLoadingView() override;
    void setLoadingAlpha(double alpha) override;
    void flyInWithCompletionBlock(std::function<void()> completion) override;
    void stopFlyIn() override;
    bool isFlying() const override;

    void layoutSubviews() override;

  private:
    std::optional<std::string> message_;
};
