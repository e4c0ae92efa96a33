#pragma once

// The SMS and mail composers. Presenting one records it ("compose.sms", "compose.mail") and
// shows it on screen (its recipients, subject and body, ComposerSheet.h) until it is finished
// as sent, failed or cancelled: by its own "发送" and "取消", or by a test. The recipients typed
// on screen become the composer's before it finishes as sent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::compose {

enum class Result { kCancelled, kSent, kFailed, kSaved };
const char* resultName(Result result);

class MessageComposer;
class MailComposer;

class MessageComposerDelegate {
  public:
    virtual ~MessageComposerDelegate() = default;
    virtual void didFinish(MessageComposer&, Result) {}
};

class MailComposerDelegate {
  public:
    virtual ~MailComposerDelegate() = default;
    virtual void didFinish(MailComposer&, Result) {}
};

class MessageComposer : public std::enable_shared_from_this<MessageComposer> {
  public:
    static bool canSendText();
    void setDelegate(std::weak_ptr<MessageComposerDelegate> d) { delegate_ = std::move(d); }
    void setRecipients(std::vector<std::string> r) { recipients_ = std::move(r); }
    const std::vector<std::string>& recipients() const { return recipients_; }
    void setBody(std::string body) { body_ = std::move(body); }
    const std::string& body() const { return body_; }
    // The tint of its navigation bar, 0xRRGGBB.
    void setBarTint(uint32_t rgb) { barTint_ = rgb; }
    std::optional<uint32_t> barTint() const { return barTint_; }
    // Shown modally until finished, over `presenter` (a screen, not owned) when given.
    void present(std::weak_ptr<const void> presenter = {}, bool animated = false);
    std::shared_ptr<const void> presenter() const { return presenter_.lock(); }
    bool animated() const { return animated_; }

  private:
    friend void finishComposer(MessageComposer&, Result);
    std::weak_ptr<MessageComposerDelegate> delegate_;
    std::vector<std::string> recipients_;
    std::string body_;
    std::optional<uint32_t> barTint_;
    std::weak_ptr<const void> presenter_;
    bool animated_ = false;
};

class MailComposer : public std::enable_shared_from_this<MailComposer> {
  public:
    static bool canSendMail();
    void setDelegate(std::weak_ptr<MailComposerDelegate> d) { delegate_ = std::move(d); }
    void setToRecipients(std::vector<std::string> r) { recipients_ = std::move(r); }
    const std::vector<std::string>& toRecipients() const { return recipients_; }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    const std::string& subject() const { return subject_; }
    void setMessageBody(std::string body, bool isHTML) {
        body_ = std::move(body);
        html_ = isHTML;
    }
    const std::string& messageBody() const { return body_; }
    void present();

  private:
    friend void finishComposer(MailComposer&, Result);
    std::weak_ptr<MailComposerDelegate> delegate_;
    std::vector<std::string> recipients_;
    std::string subject_;
    std::string body_;
    bool html_ = false;
};

namespace test {
void setCanSend(bool text, bool mail);
// The composer on screen, if any.
std::shared_ptr<MessageComposer> visibleMessageComposer();
std::shared_ptr<MailComposer> visibleMailComposer();
// Finishes the composer on screen; false when none is.
bool finishMessage(Result result);
bool finishMail(Result result);
void reset();
}  // namespace test

}  // namespace platform::compose
