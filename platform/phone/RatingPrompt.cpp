#include "platform/phone/RatingPrompt.h"

#include <json/value.h>

#include "platform/ns/Record.h"
#include "platform/ns/Sandbox.h"

namespace platform::rating {

Prompt& Prompt::sharedInstance() {
    static Prompt* prompt = [] {
        platform::test::Sandbox::registerReset("rating", [] { resetPrompt(); });
        return new Prompt();
    }();
    return *prompt;
}

void Prompt::show() {
    Json::Value data(Json::objectValue);
    data["appId"] = appId_;
    data["title"] = title_;
    data["message"] = message_;
    data["cancel"] = cancel_;
    data["remind"] = remind_;
    data["rate"] = rate_;
    Record::add("rating.prompt", data);
    visible_ = true;
}

void resetPrompt() {
    Prompt& p = Prompt::sharedInstance();
    p.delegate_.reset();
    p.appId_ = p.title_ = p.message_ = p.cancel_ = p.remind_ = p.rate_ = "";
    p.visible_ = false;
}

bool answerPrompt(Answer answer) {
    Prompt& p = Prompt::sharedInstance();
    if (!p.visible_) return false;
    p.visible_ = false;
    static const char* const kNames[] = {"rate", "decline", "remind"};
    Json::Value data(Json::objectValue);
    data["answer"] = kNames[int(answer)];
    data["appId"] = p.appId_;
    Record::add("rating.answer", data);
    if (auto d = p.delegate_.lock()) d->didAnswer(p, answer);
    return true;
}

namespace test {

bool answer(Answer a) {
    return answerPrompt(a);
}

void reset() {
    resetPrompt();
}

}  // namespace test
}  // namespace platform::rating
