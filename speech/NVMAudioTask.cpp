#include "speech/NVMAudioTask.h"

#include <cmath>
#include <exception>
#include <string>

#include "platform/audio/MicrophoneQueue.h"
#include "platform/audio/Session.h"
#include "platform/ns/Log.h"

AQRecorderState::~AQRecorderState() {
    NVMAudioTask::DisposeRecord(*this);
}

uint32_t ComputeRecordBufferSize(const AudioStreamBasicDescription& format, float seconds,
                                 AQRecorderState* /*state*/) {
    const int frames = int(std::ceil(double(seconds) * format.mSampleRate));
    if (format.mBytesPerFrame > 0) return uint32_t(frames) * format.mBytesPerFrame;
    // A queue's largest packet, had the format no fixed size: ours always has one.
    const uint32_t packetSize = format.mBytesPerPacket > 0 ? format.mBytesPerPacket : 4;
    int packets = format.mFramesPerPacket > 0 ? frames / int(format.mFramesPerPacket) : frames;
    if (packets == 0) packets = 1;
    return uint32_t(packets) * packetSize;
}

void MyAudioQueueInputCallback(AQRecorderState* state, const std::vector<uint8_t>& bytes,
                               uint32_t packets) {
    auto& relay = NVMAudioControl::sharedInstance();
    try {
        if (packets > 0) {
            std::vector<uint8_t> copy = bytes;
            state->sampleCount += int(copy.size() / 2);
            if (state->lengthLimit > 0 && state->sampleCount >= state->lengthLimit) {
                relay.InformMainProcessToStopAudio();
                state->sampleCount = 0;
            }
            if (relay.mainProcessVoiceEnd()) {
                if (state->endBufferCount == 0) relay.GetVoiceShort(copy, state->channelMode, true);
                ++state->endBufferCount;
            } else {
                relay.GetVoiceShort(copy, state->channelMode, false);
            }
            state->mCurrentPacket += packets;
        }
    } catch (const std::exception& e) {
        ns::Log::error(std::string("Error: ") + e.what() + "\n");
        relay.InformMainprocessToMessage(4);
    }
}

void NVMAudioTask::SetupAudioFormat(AQRecorderState& state, int channelType) {
    // The session's hardware values come first, as on the phone, and are then replaced.
    auto& session = audio::Session::sharedInstance();
    state.mDataFormat.mSampleRate = session.hardwareSampleRate();
    state.mDataFormat.mChannelsPerFrame = uint32_t(session.inputChannels());
    state.channelMode = channelType != 0 ? 1 : 2;
    auto& f = state.mDataFormat;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mSampleRate = audio::MicrophoneQueue::kSampleRate;
    f.mChannelsPerFrame = audio::MicrophoneQueue::kChannels;
    f.mBitsPerChannel = 16;
    f.mBytesPerPacket = f.mBytesPerFrame = (f.mBitsPerChannel / 8) * f.mChannelsPerFrame;
    f.mFramesPerPacket = 1;
    f.mFormatFlags = kLinearPCMFlagsSignedPacked;
    state.lengthLimit = kCaptureLengthLimit;
}

std::shared_ptr<AQRecorderState> NVMAudioTask::CreateAQ(int channelType) {
    auto state = std::make_shared<AQRecorderState>();
    state->sampleCount = 0;
    state->endBufferCount = 0;
    SetupAudioFormat(*state, channelType);
    AQRecorderState* raw = state.get();
    {
        std::lock_guard lock(state->queueMutex);
        // The queue lives no longer than the state it reports to (the state frees it).
        state->mQueue =
            std::make_unique<audio::MicrophoneQueue>([raw](int, const std::vector<uint8_t>& bytes) {
                MyAudioQueueInputCallback(raw, bytes, uint32_t(bytes.size() / 4));
            });
    }
    state->mCurrentPacket = 0;
    state->bufferByteSize = ComputeRecordBufferSize(state->mDataFormat, 0.25f, raw);
    if (state->channelMode > 0) NVMAudioControl::sharedInstance().InformMainprocessToMessage(1);
    return state;
}

void NVMAudioTask::StartRecord(AQRecorderState& state) {
    state.mIsRunning = true;
    ns::Error error;
    bool started = false;
    {
        std::lock_guard lock(state.queueMutex);
        if (state.mQueue) started = state.mQueue->start(&error);
        state.queueStarted = started;
    }
    if (!started) {
        state.mIsRunning = false;
        ns::Log::error("Error: " + error.localizedDescription() + "\n");
        NVMAudioControl::sharedInstance().InformMainprocessToMessage(4);
        return;
    }
    NVMAudioControl::sharedInstance().InformMainprocessToMessage(2);
}

void NVMAudioTask::StopRecord(AQRecorderState& state) {
    state.mIsRunning = false;
    {
        std::lock_guard lock(state.queueMutex);
        if (state.mQueue) state.mQueue->stop();
    }
    NVMAudioControl::sharedInstance().InformMainprocessToMessage(3);
}

void NVMAudioTask::DisposeRecord(AQRecorderState& state) {
    std::unique_ptr<audio::MicrophoneQueue> queue;
    {
        std::lock_guard lock(state.queueMutex);
        queue = std::move(state.mQueue);
        state.mIsRunning = false;
    }
    queue.reset();
}

NVMAudioControl& NVMAudioControl::sharedInstance() {
    static NVMAudioControl* relay = new NVMAudioControl();
    return *relay;
}

std::shared_ptr<NVMAudioControlDelegate> NVMAudioControl::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void NVMAudioControl::setDelegate(std::weak_ptr<NVMAudioControlDelegate> delegate) {
    std::lock_guard lock(mutex_);
    current_ = delegate.lock().get();
    delegate_ = std::move(delegate);
}

void NVMAudioControl::resignDelegate(const NVMAudioControlDelegate* run) {
    std::lock_guard lock(mutex_);
    if (current_ != run) return;
    delegate_.reset();
    current_ = nullptr;
}

void NVMAudioControl::GetVoiceShort(const std::vector<uint8_t>& bytes, int channelMode, bool last) {
    if (auto d = delegate()) d->GoMainProcess(bytes, channelMode, last);
}

void NVMAudioControl::InformMainProcessToStopAudio() {
    if (auto d = delegate()) d->GoMainProcessToStopAudio();
}

void NVMAudioControl::InformMainprocessToMessage(int message) {
    if (auto d = delegate()) d->GoMainProcessToMessage(message);
}
