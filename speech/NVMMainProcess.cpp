#include "speech/NVMMainProcess.h"

#include <cstdio>

#include "platform/audio/Session.h"
#include "platform/dispatch/Operation.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Error.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Date.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "speech/NVMRequest.h"

namespace {

constexpr const char* kStopPreprocessText = "viewControl preprocess is cancel!";

// Runs `fn` on main: now when already there, else posted.
void onMain(std::function<void()> fn) {
    if (ns::isMainThread()) return fn();
    dispatch::mainQueue().async(std::move(fn));
}

}  // namespace

std::shared_ptr<NVMMainProcess> NVMMainProcess::init(const std::string& scene,
                                                     const std::string& sparam, int channelType,
                                                     NVMSettingConfig config) {
    auto run = std::make_shared<NVMMainProcess>(scene, sparam, channelType, std::move(config));
    run->httpRequestQueue_->setDelegate(run);
    return run;
}

NVMMainProcess::NVMMainProcess(const std::string& scene, const std::string& sparam, int channelType,
                               NVMSettingConfig config)
    : config_(std::move(config)),
      scene_(scene),
      sparam_(sparam),
      channelTypeFlag_(channelType),
      vad_(std::make_unique<NVMVad>(channelType != 0 ? 1 : 2)),
      preprocessQueue_(std::make_unique<dispatch::OperationQueue>(1)),
      httpRequestQueue_(std::make_unique<NVMHTTPRequest>(config_)) {
    channelMode_ = channelType != 0 ? 1 : 2;
    vad_->setDelegate(this);
    NVMAudioControl::sharedInstance().setMainProcessVoiceEnd(false);
    start_time_ = ns::DateFormatter("yyyy-MM-dd HH:mm:ss:SSS").format(ns::Clock::now());
    auto& session = audio::Session::sharedInstance();
    session.setCategory(audio::Category::kPlayAndRecord);
    session.setActive(true);
}

NVMMainProcess::~NVMMainProcess() {
    NVMAudioControl::sharedInstance().resignDelegate(this);
    // The capture queue joins its thread and the upload queue belongs to main: a run let go
    // on another thread hands them to main to end there.
    if (!ns::isMainThread()) {
        std::shared_ptr<AQRecorderState> state = std::move(AQRState_);
        std::shared_ptr<NVMHTTPRequest> uploads = std::move(httpRequestQueue_);
        if (uploads) uploads->stopRequestQueue();
        if (state || uploads) dispatch::mainQueue().async([state, uploads] {});
    }
}

void NVMMainProcess::setDelegate(std::weak_ptr<NVMMainProcessDelegate> d) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(d);
}

std::shared_ptr<NVMMainProcessDelegate> NVMMainProcess::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

std::vector<uint8_t> NVMMainProcess::allWriteData() const {
    std::lock_guard lock(mutex_);
    return allWriteData_;
}

bool NVMMainProcess::hasCaptureQueue() const {
    std::lock_guard lock(mutex_);
    if (!AQRState_) return false;
    std::lock_guard queueLock(AQRState_->queueMutex);
    return AQRState_->mQueue != nullptr;
}

void NVMMainProcess::raiseError(int code) {
    // One error per run: late work after a stop would only repeat it.
    if (errorRaised_.exchange(true)) return;
    if (auto d = delegate()) d->onError(code);
}

// Capture.

void NVMMainProcess::CreateAudioTask() {
    // A run stopped before it began never opens the microphone.
    if (stopped_) return;
    NVMAudioControl::sharedInstance().setDelegate(weak_from_this());
    std::unique_lock lock(mutex_);
    if (AQRState_) return;
    audioTask_ = std::make_unique<NVMAudioTask>();
    NVMAudioTask* task = audioTask_.get();
    lock.unlock();
    // Message 1 reaches the control from inside CreateAQ; no lock may be held then.
    auto state = task->CreateAQ(channelTypeFlag_);
    lock.lock();
    AQRState_ = std::move(state);
}

void NVMMainProcess::PlayAudioTask() {
    if (voiceEnd_ || stopped_) return;
    std::shared_ptr<AQRecorderState> state;
    {
        std::lock_guard lock(mutex_);
        state = AQRState_;
    }
    if (state && audioTask_) audioTask_->StartRecord(*state);
}

void NVMMainProcess::StopAudioTask() {
    std::shared_ptr<AQRecorderState> state;
    {
        std::lock_guard lock(mutex_);
        if (!audioTask_ || !AQRState_) return;
        state = AQRState_;
    }
    if (voiceEnd_.exchange(true)) return;
    beginTime_ = ns::Clock::now();
    NVMAudioControl::sharedInstance().setMainProcessVoiceEnd(true);
    NVMAudioTask().StopRecord(*state);
}

void NVMMainProcess::releaseCaptureQueue() {
    std::weak_ptr<NVMMainProcess> weak = weak_from_this();
    std::shared_ptr<AQRecorderState> state;
    {
        std::lock_guard lock(mutex_);
        state = AQRState_;
    }
    if (!state) return;
    onMain([state] { NVMAudioTask::DisposeRecord(*state); });
}

void NVMMainProcess::stopAllTask() {
    if (!voiceEnd_) StopAudioTask();
    stopped_ = true;
    preprocessQueue_->cancelAll();
    if (auto d = delegate()) d->stopPreProcessInfo(kStopPreprocessText);
    releaseCaptureQueue();
    std::weak_ptr<NVMMainProcess> weak = weak_from_this();
    onMain([weak] {
        if (auto self = weak.lock())
            if (self->httpRequestQueue_) self->httpRequestQueue_->stopRequestQueue();
    });
}

void NVMMainProcess::GoMainProcess(const std::vector<uint8_t>& bytes, int channelMode, bool last) {
    if (stopped_) return;
    allRecordData_.insert(allRecordData_.end(), bytes.begin(), bytes.end());
    std::vector<uint8_t> speech = vad_->getVadData(bytes, channelMode, last);
    if (auto d = delegate()) d->onBufferReceived(speech);
    auto task = std::make_shared<NVMPreprocessTask>(std::move(speech), channelMode, last);
    task->setDelegate(weak_from_this());
    preprocessQueue_->add(task);
    if (last) {
        vad_->update();
        releaseCaptureQueue();
    }
}

void NVMMainProcess::GoMainProcessToStopAudio() {
    StopAudioTask();
}

void NVMMainProcess::GoMainProcessToMessage(int message) {
    auto d = delegate();
    switch (message) {
        case kCaptureCreated:
            if (d) d->onReadyForSpeech("录音已经准备好");
            break;
        case kCaptureStarted:
            if (d) d->onBeginningOfSpeech();
            break;
        case kCaptureStopping:
            if (d) d->onEndOfSpeech();
            break;
        case kCaptureFailed:
            raiseError(kSpeechErrorCapture);
            stopAllTask();
            break;
        default:
            break;
    }
}

// Detection.

void NVMMainProcess::pin(const std::vector<uint8_t>& speech) {
    allVadData_.insert(allVadData_.end(), speech.begin(), speech.end());
}

void NVMMainProcess::voiceEndDelegate(bool /*end*/) {
    StopAudioTask();
}

void NVMMainProcess::unvaluealbeVoiceDelegate(bool /*unusable*/) {
    raiseError(kSpeechErrorNoSpeech);
    stopAllTask();
}

void NVMMainProcess::errorVADWork() {
    ns::Log::error("VAD is not working, Exception");
    raiseError(kSpeechErrorDetector);
}

// Encoding and packaging.

void NVMMainProcess::printPreprocessResult(const std::vector<uint8_t>& encoded, bool last) {
    allEncodeData_.insert(allEncodeData_.end(), encoded.begin(), encoded.end());
    {
        std::lock_guard lock(mutex_);
        allWriteData_.insert(allWriteData_.end(), encoded.begin(), encoded.end());
    }
    if (stopped_) return;
    if (channelTypeFlag_ == 1) {
        TestCreateUrlData(last);
    } else {
        createUrlData(last);
    }
}

void NVMMainProcess::stopPreprocessDelegate(const std::string& why) {
    ns::Log::debug(why);
    if (auto d = delegate()) d->stopPreProcessInfo(kStopPreprocessText);
}

void NVMMainProcess::errorPreprocessDelegate() {
    stopAllTask();
    raiseError(kSpeechErrorEncoding);
}

void NVMMainProcess::TestCreateUrlData(bool last) {
    const size_t size = size_t(config_.HTTP_PACKAGE_SIZE);
    auto cut = [&] {
        std::vector<uint8_t> package(allEncodeData_.begin(), allEncodeData_.begin() + long(size));
        allEncodeData_.erase(allEncodeData_.begin(), allEncodeData_.begin() + long(size));
        voice_length_ = int32_t(size);
        doHttpRequestPost(config_.POST_URL, std::move(package));
        ++sequence_no_;
    };
    if (!last) {
        if (allEncodeData_.size() > size) cut();
        return;
    }
    while (allEncodeData_.size() > size) cut();
    voice_length_ = int32_t(allEncodeData_.size());
    if (sequence_no_ == 0) {
        raiseError(kSpeechErrorNoSpeech);
        stopAllTask();
        return;
    }
    sequence_no_ = -sequence_no_;
    doHttpRequestPost(config_.POST_URL, std::move(allEncodeData_));
    allEncodeData_.clear();
}

void NVMMainProcess::createUrlData(bool last) {
    if (!last) return;
    voice_length_ = int32_t(allEncodeData_.size());
    sequence_no_ = -1;
    doHttpRequestPost(config_.POST_URL, std::move(allEncodeData_));
    allEncodeData_.clear();
}

void NVMMainProcess::doHttpRequestPost(const std::string& /*url*/, std::vector<uint8_t> speech) {
    if (sequence_no_ == 0) {
        postPackage(0, 0, {});
        sequence_no_ = 1;
    }
    postPackage(sequence_no_, voice_length_, std::move(speech));
}

void NVMMainProcess::postPackage(int32_t sequence, int32_t length, std::vector<uint8_t> speech) {
    auto package = NVMRequest::initWithURLandName(
        config_.POST_URL, "reqsg_" + std::to_string(sequence), sequence, start_time_, length,
        scene_, sparam_, std::move(speech), channelTypeFlag_);
    package->config = config_;
    // The upload queue lives on main; packages reach it there in the order they were cut.
    std::weak_ptr<NVMMainProcess> weak = weak_from_this();
    onMain([weak, package] {
        auto self = weak.lock();
        if (!self || self->stopped_ || !self->httpRequestQueue_) return;
        self->httpRequestQueue_->postRequestQueue(package->getHttpRequest());
    });
}

// Replies.

void NVMMainProcess::requestDemoSuccFinished(net::Request& request) {
    const std::string name = NVMHTTPRequest::nameOf(request);
    if (name == "reqsg_0") {
        ns::Log::debug("首包打通网关成功");
        return;
    }
    if (name.find("reqsg_-") == std::string::npos) return;
    endTime_ = ns::Clock::now();
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%f", endTime_ - beginTime_.load());
    ns::Log::debug(std::string("time is ") + seconds);
    const std::string timing = std::string("time is ") + seconds + " \r\n";
    const auto& data = request.responseData();
    const std::string body(data.begin(), data.end());
    if (body.size() > kMaxReplyBytes) {
        ns::Log::error("recognition reply of " + std::to_string(body.size()) + " bytes refused");
        raiseError(kSpeechErrorService);
        stopAllTask();
        return;
    }
    auto parsed = ns::json::parse(body);
    if (!parsed || !parsed->isObject()) {
        // Not a recognition result, whatever the status said.
        ns::Log::error("recognition reply is not a JSON object");
        raiseError(kSpeechErrorService);
    } else {
        // A reply without a code carries the result; one whose code does not read as a number
        // (written as a number or as its text) is no result at all.
        const Json::Value& code = (*parsed)["code"];
        const int value =
            code.isNull()
                ? 0
                : ns::json::integerOf<int>(code, ns::json::IntegerForm::kNumberOrText).value_or(-1);
        if (value == 100) {
            // Still working when speech is over: the service will send nothing more, so the
            // caller hears it as a time-out rather than waiting for ever.
            ns::Log::debug("is doing now......");
            raiseError(kSpeechErrorTimeout);
        } else if (value == 0) {
            if (!errorRaised_)
                if (auto d = delegate()) d->onResult(body, timing);
        } else {
            raiseError(kSpeechErrorService);
        }
    }
    stopAllTask();
    ns::Log::debug(body);
}

bool NVMMainProcess::queueDemoFailFinishedStatus(bool failed, int code) {
    if (!failed) {
        ns::Log::debug("ViewController qdFFFFfStatus is NO");
        return false;
    }
    raiseError(code == net::kTimeout ? kSpeechErrorTimeout : kSpeechErrorService);
    ns::Log::warning("ViewController 队列因失败终止");
    stopAllTask();
    return false;
}

bool NVMMainProcess::queueDemoSuccFinishedStatus(bool finished) {
    ns::Log::debug(finished ? "ViewController 队列执行完毕，成功"
                            : "ViewController qdSSSSfStatus is NO");
    return false;
}
