#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Model/Poi.h"
#include "app/Kit/ZVPlaceholderViewController.h"
#include "app/Search/ZVSearchInputViewController.h"

// The map search screen ("Zuvo://search"). The search itself comes with its subsystem; until
// then the screen says so and remembers that locating was asked for.
class ZVSearchViewController : public ZVPlaceholderViewController {
  public:
    ZVSearchViewController() : ZVPlaceholderViewController("ZVSearchViewController", "搜索") {}
    // Starts locating the user in follow mode.
    void startLocate() { ++locateRequests_; }
    int locateRequests() const { return locateRequests_; }

  private:
    int locateRequests_ = 0;
};

class ZVVoiceRecognizer;

class ZVVoiceRecognizerDelegate {
  public:
    virtual ~ZVVoiceRecognizerDelegate() = default;
    virtual void voiceRecognizer(ZVVoiceRecognizer& /*recognizer*/,
                                 const std::string& /*intentText*/,
                                 const std::vector<std::string>& /*fuzzyTexts*/,
                                 const std::vector<std::shared_ptr<QueryRecommendDetail>>&
                                 /*firstTextdetails*/) {}
    virtual void voiceRecognizerDidCancel(ZVVoiceRecognizer& /*recognizer*/) {}
    virtual void voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer& /*recognizer*/) {}
};

namespace ui {
class View;
}

class NVMSpeechControl;

// The voice search dialog. With a microphone it records through the speech client and hands a
// recognised place to its delegate; its own overlay (titles, buttons, the word list) comes with
// the search screens. Without a microphone, as a person would, it offers only the keyboard:
// presenting tells the delegate at once that the type button was chosen.
class ZVVoiceRecognizer {
  public:
    ZVVoiceRecognizer();
    ~ZVVoiceRecognizer();
    ZVVoiceRecognizer(const ZVVoiceRecognizer&) = delete;
    ZVVoiceRecognizer& operator=(const ZVVoiceRecognizer&) = delete;

    // Whether the device has a microphone to record from (the desktop and the demo have one
    // only when given a sound file to hear).
    static void setMicrophoneAvailable(bool available);
    static bool microphoneAvailable();

    void setDelegate(std::weak_ptr<ZVVoiceRecognizerDelegate> d) { delegate_ = std::move(d); }
    void setMoblog(const std::string& moblog) { moblog_ = moblog; }
    const std::string& moblog() const { return moblog_; }
    void presentOnView(ui::View& view);
    void dismissWithAnimation(bool animated, std::function<void()> completion);
    // 0 ready to present, 2 recording, 3 recognising, 4 no voice, 5 not understood,
    // 6 places recognised, 7 words only.
    void setState(int state) { state_ = state; }
    int state() const { return state_; }
    bool isPresenting() const { return presenting_; }

    // The scene parameter sent with a recording.
    std::string sceneParameter() const;
    // A recognition reply: its code, the destination name, the recognised texts and places.
    struct Reply {
        int code = -1;
        std::string endName;
        std::vector<std::string> texts;
        std::vector<std::shared_ptr<QueryRecommendDetail>> details;
    };
    static Reply parseReply(const std::string& body);

    struct Listener;

  private:
    void startRecording();
    void stopRecording();
    void recognised(const std::string& body);
    void failed(int code);

    std::weak_ptr<ZVVoiceRecognizerDelegate> delegate_;
    std::string moblog_;
    int state_ = 0;
    bool presenting_ = false;
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<NVMSpeechControl> speech_;
};
