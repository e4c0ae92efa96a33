#pragma once

// The rating prompt: it shows the texts it was given ("rating.prompt" in the record) and
// waits for an answer, which tests give ("rating.answer", with the app id a rating is for).
#include <memory>
#include <string>

namespace platform::rating {

enum class Answer { kRate, kDecline, kRemindLater };

class Prompt;
bool answerPrompt(Answer answer);
void resetPrompt();

class PromptDelegate {
  public:
    virtual ~PromptDelegate() = default;
    virtual void didAnswer(Prompt&, Answer) {}
};

class Prompt {
  public:
    static Prompt& sharedInstance();

    void setDelegate(std::weak_ptr<PromptDelegate> d) { delegate_ = std::move(d); }
    void setAppId(std::string id) { appId_ = std::move(id); }
    void setTitle(std::string t) { title_ = std::move(t); }
    void setMessage(std::string m) { message_ = std::move(m); }
    void setCancelLabel(std::string l) { cancel_ = std::move(l); }
    void setRemindLabel(std::string l) { remind_ = std::move(l); }
    void setRateLabel(std::string l) { rate_ = std::move(l); }
    void show();
    bool isVisible() const { return visible_; }

  private:
    friend bool answerPrompt(Answer);
    friend void resetPrompt();
    Prompt() = default;
    std::weak_ptr<PromptDelegate> delegate_;
    std::string appId_, title_, message_, cancel_, remind_, rate_;
    bool visible_ = false;
};

namespace test {
// Answers the prompt on screen; false when none is.
bool answer(Answer answer);
void reset();
}  // namespace test

}  // namespace platform::rating
