#pragma once

// The modal voice search dialog: a ready sound, then the speech client listens for a spoken
// destination and the recogniser's reply becomes a destination name, candidate words and
// places. Places go to the delegate; words alone are listed, and a picked word is searched by
// name. The dialog draws its own overlay on the view it is presented on. Main thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Common/Model/Poi.h"

class NVMMapViewInternal;
class NVMSpeechControl;
class QMDriveNavigationQueryByName;
class ZVAsyncLoadingBar;
class ZVVoiceRecognizer;
namespace audio {
class Player;
}
namespace ui {
class Button;
class ImageView;
class Label;
class TableView;
class View;
}  // namespace ui

class ZVVoiceRecognizerDelegate {
  public:
    virtual ~ZVVoiceRecognizerDelegate() = default;
    // The destination name, the candidate words and the places; the delegate dismisses.
    virtual void voiceRecognizer(ZVVoiceRecognizer& /*recognizer*/,
                                 const std::string& /*intentText*/,
                                 const std::vector<std::string>& /*fuzzyTexts*/,
                                 const std::vector<std::shared_ptr<QueryRecommendDetail>>&
                                 /*firstTextdetails*/) {}
    virtual void voiceRecognizerDidCancel(ZVVoiceRecognizer& /*recognizer*/) {}
    virtual void voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer& /*recognizer*/) {}
};

class ZVVoiceRecognizer {
  public:
    // The dialog's states, each with what it shows and what enters it.
    enum State : int {
        kHidden = 0,       // nothing; creation, dismissal
        kReady = 1,        // title, speak image, keyboard and cancel; presenting, try again
        kListening = 2,    // animated speaking image; the ready sound ended (or failed)
        kRecognising = 3,  // loading bar; the client heard the end of speech
        kNoVoice = 4,      // "no voice", try again; reply code 56, a client error
        kFailed = 5,       // "not understood", try again; other codes, a name query error
        kRecognised = 6,   // the delegate takes over; a reply with places
        kWordList = 7,     // the recognised words, try again; a reply without places
    };

    static constexpr const char* kDefaultTitle = "你要去什么地方？";
    static constexpr const char* kNoVoiceTitle = "Sorry，没有听到声音…";
    static constexpr const char* kFailedTitle = "Sorry，没有听懂哦…";
    static constexpr const char* kWordListTitle = "你是不是要找…";
    static constexpr const char* kNotFoundToast = "Sorry，没有找到你想要的目的地，请尝试更换查询词";
    static constexpr const char* kNetworkToast = "网络不给力哦";
    static constexpr const char* kScene = "navpoi_search";
    // The start of every spoken search: where the user stands.
    static constexpr const char* kStartName = "我的位置";
    static constexpr int kVoiceEvent = 601;
    static constexpr int kSearchEvent = 801;
    static constexpr int kNoVoiceCode = 56;
    static constexpr double kNameQueryTimeOutSeconds = 15;
    static constexpr double kDismissSeconds = 0.3;

    ZVVoiceRecognizer();
    explicit ZVVoiceRecognizer(const std::string& title);
    ~ZVVoiceRecognizer();
    ZVVoiceRecognizer(const ZVVoiceRecognizer&) = delete;
    ZVVoiceRecognizer& operator=(const ZVVoiceRecognizer&) = delete;

    // Whether the device has a microphone to record from (the desktop and the demo have one
    // only when given a sound file to hear). Without one, presenting offers only the keyboard:
    // the delegate hears at once that the type button was chosen.
    static void setMicrophoneAvailable(bool available);
    static bool microphoneAvailable();

    void setDelegate(std::weak_ptr<ZVVoiceRecognizerDelegate> d) { delegate_ = std::move(d); }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    bool moblog() const { return moblog_; }
    void setMoblog(bool on) { moblog_ = on; }
    // A flag, not a text: a text would always read as on.
    void setMoblog(const char*) = delete;
    // The shared map view whose visible area bounds the search; none sends an empty bound.
    void setMapView(std::weak_ptr<NVMMapViewInternal> mapView) { mapView_ = std::move(mapView); }

    void presentOnView(ui::View& view);
    void dismissWithAnimation(bool animated, std::function<void()> completion);
    bool isPresenting() const { return state_ != kHidden; }
    int state() const { return state_; }
    // Lays the dialog out for a state and starts what belongs to it; the current state again
    // does nothing.
    void setState(int state);
    // The state as usage events report it.
    static int logState(int state);

    // Buttons.
    void cancelAction();
    void keyboardAction();
    void tryAgainAction();
    // A row of the word list picked.
    void selectWord(int row);

    // The speech client's messages.
    void onEndOfSpeech();
    void onResult(const std::string& body, const std::string& timing);
    void onError(const std::string& code);

    // The bound text and the scene parameter sent with a listening.
    std::string boundText() const;
    std::string sceneParameter() const;

    // A recognition reply: its code (-1 when it has none or is no JSON), the destination
    // name, the recognised texts and places.
    struct Reply {
        int code = -1;
        std::string endName;
        std::vector<std::string> texts;
        std::vector<std::shared_ptr<QueryRecommendDetail>> details;
    };
    static Reply parseReply(const std::string& body);

    const std::vector<std::string>& results() const { return results_; }
    const std::string& endName() const { return endName_; }
    const std::vector<std::shared_ptr<QueryRecommendDetail>>& details() const { return details_; }

    // The views, for the screens' tests and pictures.
    const std::shared_ptr<ui::View>& overlay() const { return overlay_; }
    const std::shared_ptr<ui::View>& container() const { return container_; }
    ui::Label* titleLabel() const { return titleLabel_.get(); }
    ui::TableView* resultsTable() const { return resultsTable_.get(); }
    ui::Button* tryAgainButton() const { return tryAgainButton_.get(); }
    ui::Button* keyboardButton() const { return keyboardButton_.get(); }
    ui::Button* cancelButton() const { return cancelButton_.get(); }
    ZVAsyncLoadingBar* loadingBar() const { return loadingBar_.get(); }
    ui::ImageView* speakingImage() const { return speakingImage_.get(); }
    ui::ImageView* speakImage() const { return speakImage_.get(); }
    ui::ImageView* failedImage() const { return failedImage_.get(); }
    const std::shared_ptr<NVMSpeechControl>& speechControl() const { return speech_; }
    const std::shared_ptr<QMDriveNavigationQueryByName>& nameQuery() const { return destQuery_; }

    struct Listener;

  private:
    void makeViews();
    void enterState(int state, int from);
    void showReady(int from);
    void startListening();
    void showRecognising();
    void showFailure(int state);
    void showRecognised();
    void showWordList();
    void startRecording();
    void destroySpeech();
    void stopSpeech();
    void queryName(const std::string& text);
    void nameQueryFinished(const std::vector<QueryRecommendDetailPtr>* places, bool failed);
    void notFound();
    bool playSound(const std::string& name);
    void stopSound();
    void soundFinished(audio::Player& player);
    void stopLoadingBar();
    void removeViews(std::initializer_list<ui::View*> views);

    std::weak_ptr<ZVVoiceRecognizerDelegate> delegate_;
    std::weak_ptr<NVMMapViewInternal> mapView_;
    std::string title_;
    bool moblog_ = true;
    int state_ = kHidden;

    std::shared_ptr<ui::View> overlay_, container_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ImageView> speakImage_, speakingImage_, failedImage_;
    std::shared_ptr<ZVAsyncLoadingBar> loadingBar_;
    std::shared_ptr<ui::Button> keyboardButton_, cancelButton_, tryAgainButton_;
    std::shared_ptr<ui::TableView> resultsTable_;

    std::vector<std::string> results_;
    std::string endName_;
    std::vector<std::shared_ptr<QueryRecommendDetail>> details_;
    std::shared_ptr<NVMSpeechControl> speech_;
    std::shared_ptr<QMDriveNavigationQueryByName> destQuery_;
    std::shared_ptr<audio::Player> audioPlayer_;
    std::string soundName_;
    bool cancelled_ = false;
    bool error_ = false;
    // Counts presentations and dismissals, so that a slow dismissal leaves a newer showing be.
    uint64_t presentations_ = 0;
    // Answers to the speech client, the player, the name query, the table and the deferred
    // starts; it outlives the dialog and then answers nobody.
    std::shared_ptr<Listener> listener_;
};
