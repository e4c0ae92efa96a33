#include "platform/phone/Composers.h"

#include <json/value.h>

#include "platform/ns/Record.h"
#include "platform/ns/Sandbox.h"
#include "platform/phone/ComposerSheet.h"
#include "platform/ui/Notice.h"
#include "platform/ui/View.h"

namespace platform::compose {
namespace {

// Composers are shown and finished on main only.
struct State {
    bool canText = true;
    bool canMail = true;
    std::shared_ptr<MessageComposer> message;
    std::shared_ptr<MailComposer> mail;
    // What each shows on screen while presented.
    std::shared_ptr<ui::View> messageSheet;
    std::shared_ptr<ui::View> mailSheet;
};

State& state() {
    static State* s = [] {
        platform::test::Sandbox::registerReset("compose", [] { test::reset(); });
        return new State();
    }();
    return *s;
}

Json::Value list(const std::vector<std::string>& items) {
    Json::Value out(Json::arrayValue);
    for (const auto& i : items) out.append(i);
    return out;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : "、") + i;
    return out;
}

void dismiss(std::shared_ptr<ui::View>& sheet) {
    if (sheet) sheet->removeFromSuperview();
    sheet.reset();
}

Result answerOf(bool send) {
    return send ? Result::kSent : Result::kCancelled;
}

// The word a sent message leaves on the window: the phone's own composer goes with a sound of
// sending; here nothing leaves the machine, so the window says whom it went to.
void sentNotice(const char* what, const std::vector<std::string>& recipients) {
    ui::showNotice(std::string(what) + "已发送给 " + joined(recipients));
}

// The composer on screen finished, by its own buttons or a test; false when none is.
bool endMessage(Result result);
bool endMail(Result result);

}  // namespace

const char* resultName(Result result) {
    switch (result) {
        case Result::kCancelled:
            return "cancelled";
        case Result::kSent:
            return "sent";
        case Result::kFailed:
            return "failed";
        case Result::kSaved:
            return "saved";
    }
    return "unknown";
}

bool MessageComposer::canSendText() {
    return state().canText;
}

void MessageComposer::present(std::weak_ptr<const void> presenter, bool animated) {
    presenter_ = std::move(presenter);
    animated_ = animated;
    Json::Value data(Json::objectValue);
    data["recipients"] = list(recipients_);
    data["body"] = body_;
    if (barTint_) data["barTint"] = Json::UInt(*barTint_);
    data["animated"] = animated;
    Record::add("compose.sms", data);
    state().message = shared_from_this();
    dismiss(state().messageSheet);
    state().messageSheet =
        showSheet({"新信息", {{"收件人：", joined(recipients_)}}, body_, barTint_},
                  [](bool send, const std::vector<std::string>& to) {
                      if (send && state().message) state().message->recipients_ = to;
                      if (endMessage(answerOf(send)) && send) sentNotice("信息", to);
                  });
}

bool MailComposer::canSendMail() {
    return state().canMail;
}

void MailComposer::present() {
    Json::Value data(Json::objectValue);
    data["to"] = list(recipients_);
    data["subject"] = subject_;
    data["body"] = body_;
    data["html"] = html_;
    Record::add("compose.mail", data);
    state().mail = shared_from_this();
    dismiss(state().mailSheet);
    state().mailSheet = showSheet({"新邮件",
                                   {{"收件人：", joined(recipients_)}, {"主题：", subject_}},
                                   body_,
                                   std::nullopt,
                                   SheetContent::Recipients::kMail},
                                  [](bool send, const std::vector<std::string>& to) {
                                      if (send && state().mail) state().mail->recipients_ = to;
                                      if (endMail(answerOf(send)) && send) sentNotice("邮件", to);
                                  });
}

void finishComposer(MessageComposer& c, Result result) {
    Json::Value data(Json::objectValue);
    data["result"] = resultName(result);
    data["recipients"] = list(c.recipients_);
    Record::add("compose.sms.finished", data);
    if (auto d = c.delegate_.lock()) d->didFinish(c, result);
}

void finishComposer(MailComposer& c, Result result) {
    Json::Value data(Json::objectValue);
    data["result"] = resultName(result);
    data["to"] = list(c.recipients_);
    Record::add("compose.mail.finished", data);
    if (auto d = c.delegate_.lock()) d->didFinish(c, result);
}

namespace {

bool endMessage(Result result) {
    auto c = std::move(state().message);
    if (!c) return false;
    dismiss(state().messageSheet);
    finishComposer(*c, result);
    return true;
}

bool endMail(Result result) {
    auto c = std::move(state().mail);
    if (!c) return false;
    dismiss(state().mailSheet);
    finishComposer(*c, result);
    return true;
}

}  // namespace

namespace test {

void setCanSend(bool text, bool mail) {
    state().canText = text;
    state().canMail = mail;
}

std::shared_ptr<MessageComposer> visibleMessageComposer() {
    return state().message;
}

std::shared_ptr<MailComposer> visibleMailComposer() {
    return state().mail;
}

bool finishMessage(Result result) {
    return endMessage(result);
}

bool finishMail(Result result) {
    return endMail(result);
}

void reset() {
    dismiss(state().messageSheet);
    dismiss(state().mailSheet);
    state() = State();
}

}  // namespace test
}  // namespace platform::compose
