#pragma once

// Encodes one block of detected speech with speex in wideband mode, 320 values a frame, the
// frames' bytes back to back (60 bytes a frame at quality 7). Runs on the run's encoding queue.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/Operation.h"

class NVMPreprocessDelegate {
  public:
    virtual ~NVMPreprocessDelegate() = default;
    virtual void printPreprocessResult(const std::vector<uint8_t>& encoded, bool last) = 0;
    virtual void stopPreprocessDelegate(const std::string& why) = 0;
    virtual void errorPreprocessDelegate() = 0;
};

class NVMPreprocessTask : public dispatch::Operation {
  public:
    NVMPreprocessTask(std::vector<uint8_t> block, int channelMode, bool last);

    void setDelegate(std::weak_ptr<NVMPreprocessDelegate> d) { delegate_ = std::move(d); }
    void main() override;
    void encodeRAWToSpeex(const std::vector<uint8_t>& block);

    // speex in one call, for tests and the fake recogniser's callers: the encoded stream of
    // the block, or nothing when the encoder cannot be made.
    static std::vector<uint8_t> encode(const std::vector<uint8_t>& block);

    int FRAME_SIZE = 320;
    int MAX_NB_BYTES = 200;
    int SPEEX_SAMPLE_RATE = 16000;
    int QUALITY = 7;

  private:
    std::weak_ptr<NVMPreprocessDelegate> delegate_;
    bool isLastAudio_;
    std::vector<uint8_t> rawData_;
};
