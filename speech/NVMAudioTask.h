#pragma once

// Capture: the microphone queue as 16 kHz, two-channel, 16-bit PCM in quarter-second buffers,
// handed to the current run on the queue's own thread. Capture stops itself after 480000
// values (15 s), and the first buffer after a stop is the run's last one.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace audio {
class MicrophoneQueue;
}

struct AudioStreamBasicDescription {
    double mSampleRate = 0;
    uint32_t mFormatID = 0;
    uint32_t mFormatFlags = 0;
    uint32_t mBytesPerPacket = 0;
    uint32_t mFramesPerPacket = 0;
    uint32_t mBytesPerFrame = 0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 0;
    uint32_t mReserved = 0;
};

inline constexpr uint32_t kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'
inline constexpr uint32_t kLinearPCMFlagsSignedPacked = 12;

// One run's capture. The counters live here rather than in process-wide variables, so that
// a run never sees another's counts; they are touched on the queue's thread only, after
// CreateAQ has set them up.
struct AQRecorderState {
    AudioStreamBasicDescription mDataFormat;
    uint32_t bufferByteSize = 0;
    int64_t mCurrentPacket = 0;
    std::atomic<bool> mIsRunning{false};

    int sampleCount = 0;
    int channelMode = 0;
    int endBufferCount = 0;
    int lengthLimit = 0;

    // The queue is made and freed on main; StopRecord may come from the queue's own thread.
    std::mutex queueMutex;
    std::unique_ptr<audio::MicrophoneQueue> mQueue;
    bool queueStarted = false;

    ~AQRecorderState();
};

// Values captured before capture stops by itself: 15 s of two channels at 16 kHz.
inline constexpr int kCaptureLengthLimit = 480000;

uint32_t ComputeRecordBufferSize(const AudioStreamBasicDescription& format, float seconds,
                                 AQRecorderState* state);
void MyAudioQueueInputCallback(AQRecorderState* state, const std::vector<uint8_t>& bytes,
                               uint32_t packets);

class NVMAudioTask {
  public:
    std::shared_ptr<AQRecorderState> CreateAQ(int channelType);
    void SetupAudioFormat(AQRecorderState& state, int channelType);
    void StartRecord(AQRecorderState& state);
    void StopRecord(AQRecorderState& state);
    // Stops the queue at once and frees it and its thread; call on main (it joins).
    static void DisposeRecord(AQRecorderState& state);
};

class NVMAudioControlDelegate {
  public:
    virtual ~NVMAudioControlDelegate() = default;
    virtual void GoMainProcess(const std::vector<uint8_t>& bytes, int channelMode, bool last) = 0;
    virtual void GoMainProcessToStopAudio() = 0;
    virtual void GoMainProcessToMessage(int message) = 0;
};

// The relay between the capture thread and the run that created capture last.
class NVMAudioControl {
  public:
    static NVMAudioControl& sharedInstance();

    void GetVoiceShort(const std::vector<uint8_t>& bytes, int channelMode, bool last);
    void InformMainProcessToStopAudio();
    void InformMainprocessToMessage(int message);

    bool mainProcessVoiceEnd() const { return voiceEnd_.load(); }
    void setMainProcessVoiceEnd(bool on) { voiceEnd_.store(on); }
    std::shared_ptr<NVMAudioControlDelegate> delegate() const;
    void setDelegate(std::weak_ptr<NVMAudioControlDelegate> delegate);
    // Forgets `run` when it is still the delegate (a run that ends).
    void resignDelegate(const NVMAudioControlDelegate* run);

  private:
    mutable std::mutex mutex_;
    std::weak_ptr<NVMAudioControlDelegate> delegate_;
    const NVMAudioControlDelegate* current_ = nullptr;
    std::atomic<bool> voiceEnd_{false};
};
