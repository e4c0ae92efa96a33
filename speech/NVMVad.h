#pragma once

// The front of the voice activity detector that a run talks to. Each run owns its own, made
// fresh for it, so nothing one run heard (a speech start, a silence count) reaches the next.
#include <cstdint>
#include <memory>
#include <vector>

class Detectwav;

class NVMVadDelegate {
  public:
    virtual ~NVMVadDelegate() = default;
    virtual void voiceEndDelegate(bool end) = 0;
    virtual void unvaluealbeVoiceDelegate(bool unusable) = 0;
    virtual void errorVADWork() = 0;
    virtual void pin(const std::vector<uint8_t>& speech) = 0;
};

class NVMVad {
  public:
    // Values handed to the detector at a time: 4096 bytes.
    static constexpr int kChunkValues = 2048;
    // Unvoiced frames before speech that make the recording worthless: 3 s.
    static constexpr int kMaxUnvoicedBeforeSpeech = 300;

    explicit NVMVad(int channelMode);
    ~NVMVad();

    void setDelegate(NVMVadDelegate* delegate) { delegate_ = delegate; }
    // The speech found in the captured bytes (native-order 16-bit values), possibly none.
    // `userStop` marks the last buffer after capture was told to stop.
    std::vector<uint8_t> getVadData(const std::vector<uint8_t>& bytes, int channelMode,
                                    bool userStop);
    // Drops the detector and its state; the next getVadData starts afresh.
    void update();

    const Detectwav* detector() const { return detector_.get(); }

  private:
    Detectwav& detectorNow();

    NVMVadDelegate* delegate_ = nullptr;
    std::unique_ptr<Detectwav> detector_;
};
