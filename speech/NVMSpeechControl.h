#pragma once

// The voice search's recogniser: one control per recognition. The caller configures it, makes
// itself the delegate and starts listening; the control's run captures, detects, encodes and
// uploads, and the caller hears back on the main thread (ready and beginning of speech come
// inside startListenning itself).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "speech/NVMMainProcess.h"

class NVMSpeechDelegate {
  public:
    virtual ~NVMSpeechDelegate() = default;
    virtual void onReadyForSpeech(const std::string& text) = 0;
    virtual void onBeginningOfSpeech() = 0;
    virtual void onRmsChanged(float level) = 0;
    virtual void onBufferReceived(const std::vector<uint8_t>& speech) = 0;
    virtual void onEndOfSpeech() = 0;
    // The reply body, then "time is <seconds> \r\n" from the end of capture to the reply.
    virtual void onResult(const std::string& body, const std::string& timing) = 0;
    // The error code as decimal text.
    virtual void onError(const std::string& code) = 0;
};

class NVMSpeechControl : public NVMMainProcessDelegate,
                         public std::enable_shared_from_this<NVMSpeechControl> {
  public:
    NVMSpeechControl() = default;

    // area, result amount, cancel, press, application, gender, age, channel type (1 streams
    // packages while speaking), frequency set, base number, scene, scene parameter.
    void initializeObject(int32_t area, int32_t resultAmount, int32_t cancel, int32_t press,
                          int32_t application, int32_t gender, int32_t age, int32_t channelType,
                          int32_t frequencySet, const std::string& baseNo, const std::string& scene,
                          const std::string& sceneParam,
                          NVMSettingConfig config = NVMSettingConfig());

    void setM_NVMSpeechDelegate(std::weak_ptr<NVMSpeechDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<NVMSpeechDelegate> m_NVMSpeechDelegate() const { return delegate_.lock(); }
    const std::string& m_Scene() const { return m_Scene_; }
    void setM_Scene(std::string scene) { m_Scene_ = std::move(scene); }
    const std::string& m_SceneParam() const { return m_SceneParam_; }
    void setM_SceneParam(std::string param) { m_SceneParam_ = std::move(param); }
    int32_t m_ChannelType() const { return m_ChannelType_; }

    void startListenning();
    void stopListenning();
    void cancelListenning();
    // Forgets the run without stopping it.
    void destroy() { m_NVMMainProcess_.reset(); }
    const std::shared_ptr<NVMMainProcess>& mainProcess() const { return m_NVMMainProcess_; }

    // From the run (see NVMMainProcessDelegate): the first three go straight to the delegate,
    // the rest hop to main without waiting.
    void onReadyForSpeech(const std::string& text) override;
    void onBeginningOfSpeech() override;
    void onRmsChanged(float level) override;
    void onEndOfSpeech() override;
    void onBufferReceived(const std::vector<uint8_t>& speech) override;
    void onResult(const std::string& body, const std::string& timing) override;
    void onError(int code) override;
    void stopPreProcessInfo(const std::string& text) override;
    void printPreProcessInfo(const std::string& text);
    void printRequestQueueInfo(const std::string& text);
    void printAudioControlInfo(const std::string& text);

  private:
    std::weak_ptr<NVMSpeechDelegate> delegate_;
    std::string m_Scene_, m_SceneParam_, m_BaseNo_;
    std::shared_ptr<NVMMainProcess> m_NVMMainProcess_;
    int32_t m_Area_ = 0, m_ResultAmount_ = 0, m_Cancel_ = 0, m_Press_ = 0, m_Application_ = 0,
            m_Gender_ = 0, m_Age_ = 0, m_ChannelType_ = 0, m_FrequencySet_ = 0;
};
