#pragma once

// One recognition ("run"): capture, detection, encoding, packaging and upload, reporting back
// to its control. Threads and what each one owns:
//   main          the control's calls, the upload queue and every reply; the capture queue is
//                 made and freed here;
//   capture       each captured buffer: the detector (this run's own) and the raw buffers;
//   encoding      one operation at a time: encoding, packaging, the sequence number;
// Flags read across threads are atomics; the rest is confined to its thread or locked.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "speech/NVMAudioTask.h"
#include "speech/NVMHTTPRequest.h"
#include "speech/NVMPreprocessTask.h"
#include "speech/NVMSettingConfig.h"
#include "speech/NVMVad.h"

namespace dispatch {
class OperationQueue;
}
class NVMRequest;

// What the run tells its control; the control decides which thread the caller hears it on.
class NVMMainProcessDelegate {
  public:
    virtual ~NVMMainProcessDelegate() = default;
    virtual void onReadyForSpeech(const std::string& text) = 0;
    virtual void onBeginningOfSpeech() = 0;
    virtual void onRmsChanged(float level) = 0;
    virtual void onEndOfSpeech() = 0;
    virtual void onBufferReceived(const std::vector<uint8_t>& speech) = 0;
    virtual void onResult(const std::string& body, const std::string& timing) = 0;
    virtual void onError(int code) = 0;
    virtual void stopPreProcessInfo(const std::string& text) = 0;
};

// The error codes a caller receives.
enum NVMSpeechError : int {
    kSpeechErrorTimeout = 1,
    kSpeechErrorService = 2,
    kSpeechErrorCapture = 3,
    kSpeechErrorDetector = 4,
    kSpeechErrorEncoding = 10,
    kSpeechErrorNoSpeech = 11,
};

// Capture messages, from the relay.
enum NVMCaptureMessage : int {
    kCaptureCreated = 1,
    kCaptureStarted = 2,
    kCaptureStopping = 3,
    kCaptureFailed = 4,
};

class NVMMainProcess : public NVMAudioControlDelegate,
                       public NVMVadDelegate,
                       public NVMPreprocessDelegate,
                       public NVMHTTPRequestDelegate,
                       public std::enable_shared_from_this<NVMMainProcess> {
  public:
    // init::: (scene, scene parameter, channel type); `config` is the settings in force.
    static std::shared_ptr<NVMMainProcess> init(const std::string& scene, const std::string& sparam,
                                                int channelType,
                                                NVMSettingConfig config = NVMSettingConfig());
    NVMMainProcess(const std::string& scene, const std::string& sparam, int channelType,
                   NVMSettingConfig config);
    ~NVMMainProcess() override;

    void setDelegate(std::weak_ptr<NVMMainProcessDelegate> d);

    void CreateAudioTask();
    void PlayAudioTask();
    void StopAudioTask();
    void stopAllTask();

    // From capture, through the relay.
    void GoMainProcess(const std::vector<uint8_t>& bytes, int channelMode, bool last) override;
    void GoMainProcessToStopAudio() override;
    void GoMainProcessToMessage(int message) override;

    // From the detector.
    void pin(const std::vector<uint8_t>& speech) override;
    void voiceEndDelegate(bool end) override;
    void unvaluealbeVoiceDelegate(bool unusable) override;
    void errorVADWork() override;

    // From the encoder.
    void printPreprocessResult(const std::vector<uint8_t>& encoded, bool last) override;
    void stopPreprocessDelegate(const std::string& why) override;
    void errorPreprocessDelegate() override;

    // Packaging, on the encoding thread.
    void TestCreateUrlData(bool last);
    void createUrlData(bool last);
    void doHttpRequestPost(const std::string& url, std::vector<uint8_t> speech);

    // From the upload queue, on main.
    void requestDemoSuccFinished(net::Request& request) override;
    bool queueDemoFailFinishedStatus(bool failed, int code) override;
    bool queueDemoSuccFinishedStatus(bool finished) override;

    // Replies larger than this are no recognition result.
    static constexpr size_t kMaxReplyBytes = 1 << 20;

    const std::string& start_time() const { return start_time_; }
    bool voiceEnd() const { return voiceEnd_.load(); }
    const NVMSettingConfig& config() const { return config_; }
    // All encoded speech of the run so far.
    std::vector<uint8_t> allWriteData() const;
    // Whether the capture queue still exists (it is freed once capture has ended).
    bool hasCaptureQueue() const;
    // This run's detector front (tests compare runs); read it only while capture is idle.
    const NVMVad& vad() const { return *vad_; }

  private:
    std::shared_ptr<NVMMainProcessDelegate> delegate() const;
    void raiseError(int code);
    void postPackage(int32_t sequence, int32_t length, std::vector<uint8_t> speech);
    void releaseCaptureQueue();

    NVMSettingConfig config_;
    const std::string scene_;
    const std::string sparam_;
    const int channelTypeFlag_;
    std::string start_time_;

    mutable std::mutex mutex_;  // guards delegate_, audioTask_, AQRState_, allWriteData_
    std::weak_ptr<NVMMainProcessDelegate> delegate_;
    std::unique_ptr<NVMAudioTask> audioTask_;
    std::shared_ptr<AQRecorderState> AQRState_;
    std::vector<uint8_t> allWriteData_;

    // Capture thread.
    std::vector<uint8_t> allRecordData_;
    std::vector<uint8_t> allVadData_;
    std::unique_ptr<NVMVad> vad_;
    int channelMode_ = 2;

    // Encoding thread.
    std::vector<uint8_t> allEncodeData_;
    int32_t sequence_no_ = 0;
    int32_t voice_length_ = 0;
    std::unique_ptr<dispatch::OperationQueue> preprocessQueue_;

    // Main thread.
    std::unique_ptr<NVMHTTPRequest> httpRequestQueue_;
    double endTime_ = 0;

    std::atomic<bool> voiceEnd_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> errorRaised_{false};
    std::atomic<double> beginTime_{0};
};
