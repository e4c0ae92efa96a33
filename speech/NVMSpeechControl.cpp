#include "speech/NVMSpeechControl.h"

#include "platform/dispatch/Queue.h"
#include "platform/ns/Log.h"

void NVMSpeechControl::initializeObject(int32_t area, int32_t resultAmount, int32_t cancel,
                                        int32_t press, int32_t application, int32_t gender,
                                        int32_t age, int32_t channelType, int32_t frequencySet,
                                        const std::string& baseNo, const std::string& scene,
                                        const std::string& sceneParam, NVMSettingConfig config) {
    m_Area_ = area;
    m_ResultAmount_ = resultAmount;
    m_Cancel_ = cancel;
    m_Press_ = press;
    m_Application_ = application;
    m_Gender_ = gender;
    m_Age_ = age;
    m_ChannelType_ = channelType;
    m_FrequencySet_ = frequencySet;
    m_BaseNo_ = baseNo;
    m_Scene_ = scene;
    m_SceneParam_ = sceneParam;
    m_NVMMainProcess_ = NVMMainProcess::init(scene, sceneParam, channelType, std::move(config));
    m_NVMMainProcess_->setDelegate(weak_from_this());
}

void NVMSpeechControl::startListenning() {
    if (!m_NVMMainProcess_) return;
    m_NVMMainProcess_->CreateAudioTask();
    m_NVMMainProcess_->PlayAudioTask();
}

void NVMSpeechControl::stopListenning() {
    if (m_NVMMainProcess_) m_NVMMainProcess_->StopAudioTask();
}

void NVMSpeechControl::cancelListenning() {
    if (m_NVMMainProcess_) m_NVMMainProcess_->stopAllTask();
}

void NVMSpeechControl::onReadyForSpeech(const std::string& text) {
    if (auto d = delegate_.lock()) d->onReadyForSpeech(text);
}

void NVMSpeechControl::onBeginningOfSpeech() {
    if (auto d = delegate_.lock()) d->onBeginningOfSpeech();
}

void NVMSpeechControl::onRmsChanged(float level) {
    if (auto d = delegate_.lock()) d->onRmsChanged(level);
}

// The hops hold the control weakly: a control dropped by its caller hears nothing more.

void NVMSpeechControl::onEndOfSpeech() {
    std::weak_ptr<NVMSpeechControl> weak = weak_from_this();
    dispatch::mainQueue().async([weak] {
        if (auto self = weak.lock())
            if (auto d = self->delegate_.lock()) d->onEndOfSpeech();
    });
}

void NVMSpeechControl::onBufferReceived(const std::vector<uint8_t>& speech) {
    std::weak_ptr<NVMSpeechControl> weak = weak_from_this();
    dispatch::mainQueue().async([weak, speech] {
        if (auto self = weak.lock())
            if (auto d = self->delegate_.lock()) d->onBufferReceived(speech);
    });
}

void NVMSpeechControl::onResult(const std::string& body, const std::string& timing) {
    std::weak_ptr<NVMSpeechControl> weak = weak_from_this();
    dispatch::mainQueue().async([weak, body, timing] {
        if (auto self = weak.lock())
            if (auto d = self->delegate_.lock()) d->onResult(body, timing);
    });
}

void NVMSpeechControl::onError(int code) {
    std::weak_ptr<NVMSpeechControl> weak = weak_from_this();
    const std::string text = std::to_string(code);
    dispatch::mainQueue().async([weak, text] {
        if (auto self = weak.lock())
            if (auto d = self->delegate_.lock()) d->onError(text);
    });
}

void NVMSpeechControl::stopPreProcessInfo(const std::string& text) {
    ns::Log::debug(text);
}

void NVMSpeechControl::printPreProcessInfo(const std::string& text) {
    ns::Log::debug(text);
}

void NVMSpeechControl::printRequestQueueInfo(const std::string& text) {
    ns::Log::debug(text);
}

void NVMSpeechControl::printAudioControlInfo(const std::string& text) {
    ns::Log::debug(text);
}
