#include "app/Search/ZVSearchScreens.h"

#include <json/json.h>

#include <atomic>

#include "platform/net/Reachability.h"
#include "platform/ns/Log.h"
#include "speech/NVMSpeechControl.h"

namespace {
std::atomic<bool> gMicrophone{false};
}  // namespace

// The speech client's messages, to the dialog while it lives.
struct ZVVoiceRecognizer::Listener : NVMSpeechDelegate {
    ZVVoiceRecognizer* owner = nullptr;
    void onReadyForSpeech(const std::string&) override {}
    void onBeginningOfSpeech() override {}
    void onRmsChanged(float) override {}
    void onBufferReceived(const std::vector<uint8_t>&) override {}
    void onEndOfSpeech() override {
        if (owner && owner->state_ == 2) owner->state_ = 3;
    }
    void onResult(const std::string& body, const std::string&) override {
        if (owner) owner->recognised(body);
    }
    void onError(const std::string& code) override {
        if (owner) owner->failed(std::atoi(code.c_str()));
    }
};

ZVVoiceRecognizer::ZVVoiceRecognizer() : listener_(std::make_shared<Listener>()) {
    listener_->owner = this;
}

ZVVoiceRecognizer::~ZVVoiceRecognizer() {
    listener_->owner = nullptr;
    stopRecording();
}

void ZVVoiceRecognizer::setMicrophoneAvailable(bool available) {
    gMicrophone = available;
}

bool ZVVoiceRecognizer::microphoneAvailable() {
    return gMicrophone;
}

void ZVVoiceRecognizer::presentOnView(ui::View& /*view*/) {
    presenting_ = true;
    if (!microphoneAvailable()) {
        if (auto d = delegate_.lock()) d->voiceRecognizerDidTapOnTypeButton(*this);
        return;
    }
    state_ = 1;
    startRecording();
}

void ZVVoiceRecognizer::dismissWithAnimation(bool /*animated*/, std::function<void()> completion) {
    presenting_ = false;
    stopRecording();
    if (completion) completion();
}

std::string ZVVoiceRecognizer::sceneParameter() const {
    // The visible map's bound joins these once the dialog has its map view.
    Json::Value p(Json::objectValue);
    p["startname"] = "我的位置";
    p["choicely"] = "1";
    p["colation"] = "1";
    if (!moblog_.empty()) p["moblog"] = "1";
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return Json::writeString(w, p);
}

void ZVVoiceRecognizer::startRecording() {
    stopRecording();
    // Streaming while speaking needs Wi-Fi; otherwise one package at the end.
    const int channelType = net::Reachability::internet().status() == 2 ? 1 : 0;
    speech_ = std::make_shared<NVMSpeechControl>();
    speech_->initializeObject(0, 5, 0, 1, 9, 0, 0, channelType, 1, "", "navpoi_search",
                              sceneParameter());
    speech_->setM_NVMSpeechDelegate(listener_);
    state_ = 2;
    speech_->startListenning();
}

void ZVVoiceRecognizer::stopRecording() {
    if (!speech_) return;
    speech_->stopListenning();
    speech_->cancelListenning();
    speech_->setM_NVMSpeechDelegate({});
    speech_.reset();
}

ZVVoiceRecognizer::Reply ZVVoiceRecognizer::parseReply(const std::string& body) {
    Reply reply;
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors) || !root.isObject())
        return reply;
    reply.code = root["code"].isConvertibleTo(Json::intValue) ? root["code"].asInt() : -1;
    const Json::Value& response = root["response"];
    if (!response.isObject()) return reply;
    for (const auto& item : response["voiceresult"]["content"])
        if (item.isObject() && item["text"].isString())
            reply.texts.push_back(item["text"].asString());
    const Json::Value& action = response["saction"];
    if (!action.isObject()) return reply;
    if (action["param"]["endname"].isString())
        reply.endName = action["param"]["endname"].asString();
    for (const auto& item : action["result"]["result"]["endPoiList"]["items"]) {
        if (!item.isObject()) continue;
        auto d = std::make_shared<QueryRecommendDetail>();
        auto text = [&](const char* key) {
            return item[key].isString() ? item[key].asString() : std::string();
        };
        d->name = text("caption");
        d->address = text("address");
        d->category = text("category");
        d->city = text("city");
        d->county = text("country");
        d->dataid = text("dataid");
        d->province = text("province");
        d->subCategory = text("subcategory");
        d->uid = text("uid");
        if (item["x"].isNumeric() && item["y"].isNumeric())
            d->coord = Coord::coordWithX(item["x"].asDouble(), item["y"].asDouble());
        reply.details.push_back(d);
    }
    return reply;
}

void ZVVoiceRecognizer::recognised(const std::string& body) {
    const Reply reply = parseReply(body);
    if (reply.code != 0) {
        state_ = reply.code == 56 ? 4 : 5;
        return;
    }
    if (reply.details.empty()) {
        // The word list comes with the dialog's overlay.
        state_ = 7;
        return;
    }
    state_ = 6;
    if (auto d = delegate_.lock())
        d->voiceRecognizer(*this, reply.endName, reply.texts, reply.details);
}

void ZVVoiceRecognizer::failed(int code) {
    ns::Log::info("voice search failed: " + std::to_string(code));
    state_ = 4;
}
