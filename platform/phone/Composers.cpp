#include "platform/phone/Composers.h"

#include <json/value.h>

#include "platform/ns/Record.h"
#include "platform/ns/Sandbox.h"

namespace platform::compose {
namespace {

// Composers are shown and finished on main only.
struct State {
    bool canText = true;
    bool canMail = true;
    std::shared_ptr<MessageComposer> message;
    std::shared_ptr<MailComposer> mail;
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

void MessageComposer::present() {
    Json::Value data(Json::objectValue);
    data["recipients"] = list(recipients_);
    data["body"] = body_;
    Record::add("compose.sms", data);
    state().message = shared_from_this();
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
}

void finishComposer(MessageComposer& c, Result result) {
    Json::Value data(Json::objectValue);
    data["result"] = resultName(result);
    Record::add("compose.sms.finished", data);
    if (auto d = c.delegate_.lock()) d->didFinish(c, result);
}

void finishComposer(MailComposer& c, Result result) {
    Json::Value data(Json::objectValue);
    data["result"] = resultName(result);
    Record::add("compose.mail.finished", data);
    if (auto d = c.delegate_.lock()) d->didFinish(c, result);
}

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
    auto c = std::move(state().message);
    if (!c) return false;
    finishComposer(*c, result);
    return true;
}

bool finishMail(Result result) {
    auto c = std::move(state().mail);
    if (!c) return false;
    finishComposer(*c, result);
    return true;
}

void reset() {
    state() = State();
}

}  // namespace test
}  // namespace platform::compose
