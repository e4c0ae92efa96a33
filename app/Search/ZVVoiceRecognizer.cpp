#include "app/Search/ZVVoiceRecognizer.h"

#include <json/json.h>

#include <atomic>
#include <cstdio>
#include <exception>

#include "Common/Log/WebLogger.h"
#include "Common/Model/Bound.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Kit/CAAnimationZuvo.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVLoadingBars.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/QMDriveNavigationQueryByName.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/audio/Player.h"
#include "platform/audio/Session.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "speech/NVMSpeechControl.h"

namespace {

std::atomic<bool> gMicrophone{false};

constexpr ui::Rect kContainerFrame{28, 130, 264, 168};
constexpr uint32_t kContainerColour = 0x806952;
constexpr double kContainerCornerRadius = 20;
constexpr ui::Point kPopUpOrigin{160, 150};
constexpr ui::Point kImageCentre{132, 80};
constexpr ui::Rect kLoadingBarFrame{104, 76, 59, 16};
constexpr double kTitleX = 15, kTitleY = 11, kTitleWidth = 190;
constexpr double kRowHeight = 30;
constexpr double kTableX = 63, kTableHeight = 90;
constexpr double kSpeakingCycleSeconds = 1;
constexpr double kNetworkToastSeconds = 0.3;
constexpr double kNotFoundToastSeconds = 3;
constexpr int kCellLabelTag = 0x566F;

const char* const kReadySound = "recorder_ready";
const char* const kFailedSound = "recorder_failed";
const char* const kSuccessSound = "recorder_success";

std::shared_ptr<gfx::Image> image(const char* name) {
    return gfx::Image::named(name);
}

// An image view at its natural size, centred on the container's point.
std::shared_ptr<ui::ImageView> centredImage(std::shared_ptr<gfx::Image> picture) {
    auto view = std::make_shared<ui::ImageView>(picture);
    const ui::Size size = picture ? picture->size() : ui::Size{};
    view->setFrame({kImageCentre.x - size.width / 2, kImageCentre.y - size.height / 2, size.width,
                    size.height});
    return view;
}

// A text as a JSON string, for the scene parameter whose field order is fixed.
std::string quoted(const std::string& text) {
    return ns::json::compact(Json::Value(text));
}

// Lone UTF-16 surrogate escapes, which the recogniser sometimes sends, read as U+FFFD.
std::string withoutLoneSurrogates(const std::string& body) {
    std::string out;
    out.reserve(body.size());
    auto surrogate = [&](size_t at, unsigned lo, unsigned hi) {
        if (at + 6 > body.size() || body[at] != '\\' || (body[at + 1] != 'u')) return false;
        unsigned value = 0;
        if (std::sscanf(body.c_str() + at + 2, "%4x", &value) != 1) return false;
        return value >= lo && value <= hi;
    };
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        if (surrogate(i, 0xD800, 0xDBFF) && surrogate(i + 6, 0xDC00, 0xDFFF)) {
            out.append(body, i, 12);
            i += 11;
        } else if (surrogate(i, 0xD800, 0xDFFF)) {
            out += "\\uFFFD";
            i += 5;
        } else {
            out += body[i];
        }
    }
    return out;
}

std::optional<Json::Value> parseLenient(const std::string& body) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (const std::string& text : {body, withoutLoneSurrogates(body)}) {
        Json::Value root;
        std::string errors;
        // The reader throws, rather than failing, when nesting passes its stack limit.
        try {
            if (reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return root;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string textOf(const Json::Value& item, const char* key) {
    const Json::Value& v = item.isObject() ? item[key] : Json::Value::nullSingleton();
    if (v.isString()) return v.asString();
    if (v.isNumeric()) return v.asString();
    return {};
}

}  // namespace

// Everything that calls the dialog back: the speech client, the sound player, the name query,
// the word list and the deferred starts. It answers only while the dialog lives.
struct ZVVoiceRecognizer::Listener : NVMSpeechDelegate,
                                     audio::PlayerDelegate,
                                     QMDriveNavigationQueryByNameDelegate,
                                     ui::TableViewDataSource,
                                     ui::TableViewDelegate,
                                     ui::AnimationDelegate {
    ZVVoiceRecognizer* owner = nullptr;
    ui::Animation* popUp = nullptr;

    void onReadyForSpeech(const std::string&) override {}
    void onBeginningOfSpeech() override {}
    void onRmsChanged(float) override {}
    void onBufferReceived(const std::vector<uint8_t>&) override {}
    void onEndOfSpeech() override {
        if (owner) owner->onEndOfSpeech();
    }
    void onResult(const std::string& body, const std::string& timing) override {
        if (owner) owner->onResult(body, timing);
    }
    void onError(const std::string& code) override {
        if (owner) owner->onError(code);
    }

    void didFinishPlaying(audio::Player& player, bool) override {
        if (owner) owner->soundFinished(player);
    }

    void driveNavigationQueryByNameDidFinishWithResult(
        QMDriveNavigationQueryByName& query,
        std::shared_ptr<DriveNavigationQueryNameResult> result) override {
        if (!owner || &query != owner->destQuery_.get()) return;
        const bool found = result && result->error_id == 0 && result->endResultArray &&
                           !result->endResultArray->empty();
        owner->nameQueryFinished(found ? &*result->endResultArray : nullptr, false);
    }
    void driveNavigationQueryByNameDidFinishWithError(QMDriveNavigationQueryByName& query,
                                                      const ns::Error&) override {
        if (!owner || &query != owner->destQuery_.get()) return;
        owner->nameQueryFinished(nullptr, true);
    }

    int numberOfRows(ui::TableView&, int) override {
        return owner ? int(owner->results_.size()) : 0;
    }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                  const ui::IndexPath& p) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override {
        return kRowHeight;
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath& p) override {
        if (owner) owner->selectWord(p.row);
    }

    void animationDidStop(ui::Animation& animation, bool) override {
        if (&animation != popUp) return;
        popUp = nullptr;
        if (owner && owner->state_ == kReady) owner->startRecording();
    }
};

std::shared_ptr<ui::TableViewCell> ZVVoiceRecognizer::Listener::cellForRow(ui::TableView& table,
                                                                           const ui::IndexPath& p) {
    static const std::string kIdentifier = "voiceword";
    auto cell = table.dequeueReusableCell(kIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::kDefault, kIdentifier);
        cell->setBackgroundColor(ui::Color::clear());
        cell->contentView().setBackgroundColor(ui::Color::clear());
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::kNone);
        const gfx::Font font = gfx::Font::boldSystem(15);
        const double line = font.lineHeight();
        auto label = std::make_shared<ui::Label>(
            ui::Rect{0, kRowHeight - 2 - line, table.bounds().width, line});
        label->setTag(kCellLabelTag);
        label->setFont(font);
        label->setTextColor(ui::Color::hex(0xFFFFFF));
        label->setBackgroundColor(ui::Color::clear());
        label->setTextAlignment(gfx::TextAlign::kCenter);
        label->setNumberOfLines(1);
        cell->contentView().addSubview(label);
    }
    const auto row = size_t(p.row);
    const bool known = owner && row < owner->results_.size();
    if (auto* label = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kCellLabelTag)))
        label->setText(known ? owner->results_[row] : std::string());
    return cell;
}

// Life.

ZVVoiceRecognizer::ZVVoiceRecognizer() : ZVVoiceRecognizer(kDefaultTitle) {}

ZVVoiceRecognizer::ZVVoiceRecognizer(const std::string& title)
    : title_(title), listener_(std::make_shared<Listener>()) {
    listener_->owner = this;
    audio::Session::sharedInstance().setUISounds(true);
}

ZVVoiceRecognizer::~ZVVoiceRecognizer() {
    listener_->owner = nullptr;
    delegate_.reset();
    destroySpeech();
    if (destQuery_) destQuery_->cancel();
    destQuery_.reset();
    stopSound();
    if (loadingBar_) loadingBar_->stopAnimating();
    if (overlay_) overlay_->removeFromSuperview();
}

void ZVVoiceRecognizer::setMicrophoneAvailable(bool available) {
    gMicrophone = available;
}

bool ZVVoiceRecognizer::microphoneAvailable() {
    return gMicrophone;
}

// Views, made once on first presentation.

void ZVVoiceRecognizer::makeViews() {
    if (overlay_) return;
    overlay_ = std::make_shared<ui::View>();
    overlay_->setBackgroundColor(ui::Color::clear());
    container_ = std::make_shared<ui::View>(kContainerFrame);
    container_->setBackgroundColor(ui::Color::hex(kContainerColour));
    container_->layer().setCornerRadius(kContainerCornerRadius);

    const gfx::Font titleFont = gfx::Font::boldSystem(15);
    titleLabel_ = std::make_shared<ui::Label>(
        ui::Rect{kTitleX, kTitleY, kTitleWidth, titleFont.lineHeight()});
    titleLabel_->setFont(titleFont);
    titleLabel_->setTextColor(ui::Color::hex(0xFFFFFF));
    titleLabel_->setBackgroundColor(ui::Color::clear());

    speakImage_ = centredImage(image("voice_speak"));
    auto frames = std::vector<std::shared_ptr<gfx::Image>>{
        image("voice_speak1"), image("voice_speak2"), image("voice_speak3")};
    speakingImage_ = centredImage(frames.front());
    std::erase(frames, nullptr);
    speakingImage_->animationImages = frames;
    speakingImage_->animationDuration = kSpeakingCycleSeconds;
    failedImage_ = centredImage(image("voice_failed"));
    loadingBar_ = std::make_shared<ZVAsyncLoadingBar>(kLoadingBarFrame);

    std::weak_ptr<Listener> weak = listener_;
    auto action = [weak](void (ZVVoiceRecognizer::*method)()) {
        return [weak, method](ui::Control&) {
            if (auto l = weak.lock(); l && l->owner) (l->owner->*method)();
        };
    };

    keyboardButton_ = std::make_shared<ui::Button>();
    keyboardButton_->setImage(image("voice_type"), ui::control::kNormal);
    keyboardButton_->setImage(image("voice_type_highlight"), ui::control::kHighlighted);
    const ui::Size keyboard = keyboardButton_->sizeThatFits({});
    keyboardButton_->setFrame({kContainerFrame.width - 13 - keyboard.width,
                               kContainerFrame.height - 9 - keyboard.height, keyboard.width,
                               keyboard.height});
    keyboardButton_->addTarget(ui::control::kTouchUpInside,
                               action(&ZVVoiceRecognizer::keyboardAction));

    cancelButton_ = std::make_shared<ui::Button>(ui::Rect{kContainerFrame.width - 68, -14, 70, 70});
    cancelButton_->setImage(image("cancel_cross"), ui::control::kNormal);
    cancelButton_->setImage(image("cancel_cross_highlight"), ui::control::kHighlighted);
    cancelButton_->imageEdgeInsets = {15, 15, 15, 15};
    cancelButton_->addTarget(ui::control::kTouchUpInside, action(&ZVVoiceRecognizer::cancelAction));

    tryAgainButton_ = std::make_shared<ui::Button>();
    auto stretchable = [](const char* name) -> std::shared_ptr<gfx::Image> {
        auto picture = image(name);
        if (!picture) return nullptr;
        return picture->stretchable(int(picture->size().width / 2),
                                    int(picture->size().height / 2));
    };
    tryAgainButton_->setBackgroundImage(stretchable("btn_white_circle"), ui::control::kNormal);
    tryAgainButton_->setBackgroundImage(stretchable("btn_brown_circle"), ui::control::kHighlighted);
    tryAgainButton_->setTitle("再试一次", ui::control::kNormal);
    tryAgainButton_->titleLabel().setFont(gfx::Font::system(15));
    const ui::Size again = tryAgainButton_->sizeThatFits({});
    tryAgainButton_->setFrame({87, kContainerFrame.height - 8 - again.height, 87, again.height});
    tryAgainButton_->addTarget(ui::control::kTouchUpInside,
                               action(&ZVVoiceRecognizer::tryAgainAction));

    const double tableTop = titleLabel_->frame().maxY() + 8;
    resultsTable_ = std::make_shared<ui::TableView>(
        ui::Rect{kTableX, tableTop, kContainerFrame.width - 2 * kTableX, kTableHeight});
    resultsTable_->setBackgroundColor(ui::Color::clear());
    resultsTable_->separatorColor = ui::Color::hex(0xFFFFFF);
    resultsTable_->rowHeight = kRowHeight;
    resultsTable_->setDataSource(listener_);
    resultsTable_->setDelegate(listener_);
}

void ZVVoiceRecognizer::removeViews(std::initializer_list<ui::View*> views) {
    for (ui::View* v : views)
        if (v) v->removeFromSuperview();
}

// Presenting and dismissing.

void ZVVoiceRecognizer::presentOnView(ui::View& view) {
    if (!microphoneAvailable()) {
        if (auto d = delegate_.lock()) d->voiceRecognizerDidTapOnTypeButton(*this);
        return;
    }
    makeViews();
    if (overlay_->superview()) dismissWithAnimation(false, nullptr);
    auto& session = audio::Session::sharedInstance();
    session.setCategory(audio::Category::kPlayAndRecord);
    session.setSpeakerRoute(true);
    session.setActive(true);
    overlay_->setFrame(view.bounds());
    view.addSubview(overlay_);
    overlay_->addSubview(container_);
    setState(kReady);
}

void ZVVoiceRecognizer::dismissWithAnimation(bool animated, std::function<void()> completion) {
    stopLoadingBar();
    stopSound();
    if (overlay_ && animated) {
        // The views go when the shrink ends, unless the dialog was presented again meanwhile.
        auto overlay = overlay_;
        auto container = container_;
        std::weak_ptr<Listener> weak = listener_;
        const auto presentation = ++presentations_;
        ui::View::animate(
            kDismissSeconds,
            [container] {
                container->setTransform(ui::AffineTransform::scale(0.2, 0.2));
                container->setAlpha(0);
            },
            [weak, overlay, container, presentation, completion](bool) {
                auto l = weak.lock();
                const bool current = !l || !l->owner || l->owner->presentations_ == presentation;
                container->setTransform(ui::AffineTransform::identity());
                container->setAlpha(1);
                if (current) {
                    overlay->removeFromSuperview();
                    container->removeFromSuperview();
                }
                if (completion) completion();
            });
    } else {
        ++presentations_;
        if (overlay_) overlay_->removeFromSuperview();
        if (container_) {
            container_->setTransform(ui::AffineTransform::identity());
            container_->setAlpha(1);
        }
        if (completion) completion();
    }
    setState(kHidden);
    audio::Session::sharedInstance().setActive(false);
}

// States.

int ZVVoiceRecognizer::logState(int state) {
    return state <= kReady ? 0 : state - 1;
}

void ZVVoiceRecognizer::setState(int state) {
    if (state == state_) return;
    const int from = state_;
    // Stored first: a delegate that dismisses while hearing of places leaves the dialog hidden.
    state_ = state;
    auto& logger = WebLogger::ZuvoLogger();
    if (state == kWordList)
        logger.sendVoiceLogWithEvent(kVoiceEvent, logState(state), 3);
    else
        logger.sendVoiceLogWithEvent(kVoiceEvent, logState(state));
    enterState(state, from);
}

void ZVVoiceRecognizer::enterState(int state, int from) {
    if (!overlay_ && state != kHidden) makeViews();
    switch (state) {
        case kReady:
            return showReady(from);
        case kListening:
            return startListening();
        case kRecognising:
            return showRecognising();
        case kNoVoice:
        case kFailed:
            return showFailure(state);
        case kRecognised:
            return showRecognised();
        case kWordList:
            return showWordList();
        default:
            return;
    }
}

void ZVVoiceRecognizer::showReady(int from) {
    removeViews({resultsTable_.get(), tryAgainButton_.get(), failedImage_.get()});
    titleLabel_->setText(title_);
    speakImage_->setHidden(false);
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             titleLabel_, keyboardButton_, cancelButton_, speakImage_})
        if (!v->superview()) container_->addSubview(v);
    if (from == kHidden) {
        auto animation = CAAnimationZuvo::popUpAnimationWithView(container_.get(), kPopUpOrigin);
        animation->delegate = listener_;
        listener_->popUp = animation.get();
        container_->layer().add(animation, "popup");
        return;
    }
    std::weak_ptr<Listener> weak = listener_;
    dispatch::mainQueue().async([weak] {
        if (auto l = weak.lock(); l && l->owner && l->owner->state_ == kReady)
            l->owner->startRecording();
    });
}

void ZVVoiceRecognizer::startRecording() {
    if (!playSound(kReadySound)) setState(kListening);
}

void ZVVoiceRecognizer::startListening() {
    if (!speakingImage_->superview()) container_->addSubview(speakingImage_);
    speakingImage_->startAnimating();
    destroySpeech();
    const int channelType = net::Reachability::localWiFi().status() != 0 ? 1 : 0;
    speech_ = std::make_shared<NVMSpeechControl>();
    speech_->initializeObject(0, 5, 0, 1, 9, 0, 0, channelType, 1, "", kScene, sceneParameter());
    speech_->setM_NVMSpeechDelegate(listener_);
    cancelled_ = false;
    error_ = false;
    speech_->startListenning();
}

void ZVVoiceRecognizer::showRecognising() {
    speakingImage_->stopAnimating();
    removeViews({speakingImage_.get(), resultsTable_.get()});
    if (!loadingBar_->superview()) container_->addSubview(loadingBar_);
    speakImage_->setHidden(true);
    loadingBar_->startAnimating();
}

void ZVVoiceRecognizer::showFailure(int state) {
    stopLoadingBar();
    speakImage_->setHidden(false);
    speakingImage_->stopAnimating();
    removeViews({speakingImage_.get(), resultsTable_.get()});
    titleLabel_->setText(state == kNoVoice ? kNoVoiceTitle : kFailedTitle);
    if (!failedImage_->superview()) container_->addSubview(failedImage_);
    if (!tryAgainButton_->superview()) container_->addSubview(tryAgainButton_);
    playSound(kFailedSound);
}

void ZVVoiceRecognizer::showRecognised() {
    if (details_.size() == 1) WebLogger::ZuvoLogger().sendSearchLogWithEvent(kSearchEvent, 2, 4, 3);
    if (auto d = delegate_.lock()) d->voiceRecognizer(*this, endName_, results_, details_);
}

void ZVVoiceRecognizer::showWordList() {
    titleLabel_->setText(kWordListTitle);
    stopLoadingBar();
    speakingImage_->stopAnimating();
    removeViews(
        {speakImage_.get(), speakingImage_.get(), tryAgainButton_.get(), failedImage_.get()});
    container_->addSubview(resultsTable_);
    container_->addSubview(tryAgainButton_);
    resultsTable_->reloadData();
}

// The speech client.

void ZVVoiceRecognizer::destroySpeech() {
    if (!speech_) return;
    speech_->stopListenning();
    speech_->cancelListenning();
    speech_->setM_NVMSpeechDelegate({});
    speech_.reset();
}

void ZVVoiceRecognizer::stopSpeech() {
    if (speech_) {
        speech_->stopListenning();
        speech_->cancelListenning();
    }
    cancelled_ = true;
}

// Late word of a listening that was cancelled, or of a dialog already dismissed, changes
// nothing: the user has moved on.
void ZVVoiceRecognizer::onEndOfSpeech() {
    if (error_ || cancelled_ || state_ == kHidden) return;
    setState(kRecognising);
}

void ZVVoiceRecognizer::onError(const std::string& code) {
    if (cancelled_ || state_ == kHidden) return;
    error_ = true;
    if (loadingBar_) loadingBar_->stopAnimating();
    setState(kNoVoice);
    const int number = ns::json::textIntegerOf<int>(code).value_or(0);
    if (number >= 1 && number <= 3) ZVToastView::showToast(kNetworkToast, kNetworkToastSeconds, {});
}

void ZVVoiceRecognizer::onResult(const std::string& body, const std::string&) {
    if (cancelled_ || state_ == kHidden) return;
    if (loadingBar_) loadingBar_->stopAnimating();
    Reply reply = parseReply(body);
    if (reply.code != 0) return setState(reply.code == kNoVoiceCode ? kNoVoice : kFailed);
    results_ = std::move(reply.texts);
    endName_ = std::move(reply.endName);
    details_ = std::move(reply.details);
    if (!details_.empty()) return setState(kRecognised);
    notFound();
}

void ZVVoiceRecognizer::notFound() {
    if (state_ == kWordList)
        ZVToastView::showToast(kNotFoundToast, kNotFoundToastSeconds, {});
    else
        setState(kWordList);
}

ZVVoiceRecognizer::Reply ZVVoiceRecognizer::parseReply(const std::string& body) {
    Reply reply;
    const auto root = parseLenient(body);
    if (!root || !root->isObject()) return reply;
    // A code no int holds is a malformed reply: a failure, like one without a code.
    const Json::Value& code = (*root)["code"];
    if (code.isNumeric() || code.isString())
        reply.code = ns::json::integerOf<int>(code, ns::json::IntegerForm::kNumberOrText)
                         .value_or(reply.code);
    const Json::Value& response = (*root)["response"];
    if (!response.isObject()) return reply;
    const Json::Value& voice = response["voiceresult"];
    if (voice.isObject() && voice["content"].isArray())
        for (const auto& item : voice["content"])
            if (item.isObject() && item["text"].isString())
                reply.texts.push_back(item["text"].asString());
    const Json::Value& action = response["saction"];
    if (!action.isObject()) return reply;
    const Json::Value& param = action["param"];
    if (param.isObject()) reply.endName = textOf(param, "endname");
    const Json::Value* items = &action["result"];
    for (const char* key : {"result", "endPoiList", "items"})
        items = items->isObject() ? &(*items)[key] : &Json::Value::nullSingleton();
    if (!items->isArray()) return reply;
    for (const auto& item : *items) {
        if (!item.isObject()) continue;
        auto d = std::make_shared<QueryRecommendDetail>();
        d->name = textOf(item, "caption");
        d->address = textOf(item, "address");
        d->category = textOf(item, "category");
        d->city = textOf(item, "city");
        d->county = textOf(item, "country");
        d->dataid = textOf(item, "dataid");
        d->province = textOf(item, "province");
        d->subCategory = textOf(item, "subcategory");
        d->uid = textOf(item, "uid");
        const double x = item["x"].isNumeric() ? item["x"].asDouble() : 0;
        const double y = item["y"].isNumeric() ? item["y"].asDouble() : 0;
        d->coord = Coord::coordWithX(x, y);
        reply.details.push_back(std::move(d));
    }
    return reply;
}

std::string ZVVoiceRecognizer::boundText() const {
    Bound bound;
    if (auto map = mapView_.lock()) bound = Bound(map->visiableMapRect());
    char text[160];
    std::snprintf(text, sizeof text, "%.1f,%.1f,%.1f,%.1f", bound.minX(), bound.minY(),
                  bound.maxX(), bound.maxY());
    return text;
}

std::string ZVVoiceRecognizer::sceneParameter() const {
    // Built by hand: the service reads the fields in this order.
    std::string json = "{\"startname\":" + quoted(kStartName) + ",\"choicely\":" + quoted("1") +
                       ",\"bound\":" + quoted(boundText()) + ",\"colation\":" + quoted("1");
    if (moblog_) json += ",\"moblog\":" + quoted("1");
    return json + "}";
}

// Buttons and the word list.

void ZVVoiceRecognizer::cancelAction() {
    WebLogger::ZuvoLogger().sendVoiceLogWithEvent(kVoiceEvent, logState(state_), 0);
    stopSpeech();
    if (auto d = delegate_.lock()) d->voiceRecognizerDidCancel(*this);
}

void ZVVoiceRecognizer::keyboardAction() {
    WebLogger::ZuvoLogger().sendVoiceLogWithEvent(kVoiceEvent, logState(state_), 1);
    stopSpeech();
    if (auto d = delegate_.lock()) d->voiceRecognizerDidTapOnTypeButton(*this);
}

void ZVVoiceRecognizer::tryAgainAction() {
    WebLogger::ZuvoLogger().sendVoiceLogWithEvent(kVoiceEvent, logState(state_), 2);
    setState(kReady);
}

void ZVVoiceRecognizer::selectWord(int row) {
    if (row < 0 || size_t(row) >= results_.size()) return;
    auto& logger = WebLogger::ZuvoLogger();
    logger.addParam(std::to_string(row), "index");
    logger.sendLogWithEvent(kVoiceEvent);
    queryName(results_[size_t(row)]);
    ZVActivityLoadingView::showFullScreenLoadingWithText("Loading...");
}

void ZVVoiceRecognizer::queryName(const std::string& text) {
    if (destQuery_) destQuery_->cancel();
    auto params = std::make_shared<DriveQueryNameParams>();
    params->endName = text;
    if (auto map = mapView_.lock()) params->bound = std::make_shared<Bound>(map->visiableMapRect());
    destQuery_ = std::make_shared<QMDriveNavigationQueryByName>(params);
    destQuery_->setTimeOutInterval(kNameQueryTimeOutSeconds);
    destQuery_->delegate = listener_;
    destQuery_->executeAsynchronous();
}

void ZVVoiceRecognizer::nameQueryFinished(const std::vector<QueryRecommendDetailPtr>* places,
                                          bool failed) {
    ZVActivityLoadingView::hideFullScreenLoading();
    if (failed) return setState(kFailed);
    if (!places) {
        notFound();
    } else if (auto d = delegate_.lock()) {
        const std::string name = destQuery_->params->endName.value_or("");
        d->voiceRecognizer(*this, name, {name}, *places);
    }
    playSound(kSuccessSound);
}

// Sounds, one at a time.

bool ZVVoiceRecognizer::playSound(const std::string& name) {
    stopSound();
    const auto path = ns::Bundle::main().path(name, "wav");
    if (!path) return false;
    auto player = audio::Player::create(*path);
    if (!player) return false;
    player->setDelegate(listener_);
    audioPlayer_ = player;
    soundName_ = name;
    if (player->play()) return true;
    audioPlayer_.reset();
    return false;
}

void ZVVoiceRecognizer::stopSound() {
    if (!audioPlayer_) return;
    auto player = std::move(audioPlayer_);
    player->setDelegate({});
    player->stop();
}

void ZVVoiceRecognizer::soundFinished(audio::Player& player) {
    if (&player != audioPlayer_.get()) return;
    const std::string name = soundName_;
    audioPlayer_.reset();
    if (name == kReadySound && state_ == kReady) setState(kListening);
}

void ZVVoiceRecognizer::stopLoadingBar() {
    if (!loadingBar_) return;
    loadingBar_->stopAnimating();
    loadingBar_->removeFromSuperview();
}
