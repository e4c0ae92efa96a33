#include "speech/NVMPreprocessTask.h"

#include <speex/speex.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "platform/ns/Log.h"

namespace {

constexpr int kComplexity = 3;

// One speex encoder with its bit buffer, freed however the encoding ends.
class Encoder {
  public:
    explicit Encoder(int quality) {
        speex_bits_init(&bits_);
        state_ = speex_encoder_init(&speex_wb_mode);
        if (state_ == nullptr) {
            speex_bits_destroy(&bits_);
            throw std::bad_alloc();
        }
        int q = quality;
        speex_encoder_ctl(state_, SPEEX_SET_QUALITY, &q);
        int complexity = kComplexity;
        speex_encoder_ctl(state_, SPEEX_SET_COMPLEXITY, &complexity);
    }
    ~Encoder() {
        speex_bits_destroy(&bits_);
        speex_encoder_destroy(state_);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Appends the frame's bytes, at most `maxBytes` of them.
    void encodeFrame(int16_t* frame, int maxBytes, std::vector<uint8_t>& out) {
        speex_bits_reset(&bits_);
        speex_encode_int(state_, frame, &bits_);
        std::vector<char> bytes(static_cast<size_t>(maxBytes));
        const int n = speex_bits_write(&bits_, bytes.data(), maxBytes);
        out.insert(out.end(), bytes.begin(), bytes.begin() + std::max(n, 0));
    }

  private:
    SpeexBits bits_;
    void* state_ = nullptr;
};

std::vector<uint8_t> encodeBlock(const std::vector<uint8_t>& block, int frameSize, int maxBytes,
                                 int quality, const std::function<bool()>& cancelled) {
    Encoder encoder(quality);
    std::vector<uint8_t> out;
    const size_t frameBytes = size_t(frameSize) * 2;
    std::vector<int16_t> frame(static_cast<size_t>(frameSize));
    for (size_t at = 0; at < block.size(); at += frameBytes) {
        if (cancelled && cancelled()) break;
        // A short last frame is padded with silence; the detector hands out whole frames.
        std::fill(frame.begin(), frame.end(), 0);
        std::memcpy(frame.data(), block.data() + at, std::min(frameBytes, block.size() - at));
        encoder.encodeFrame(frame.data(), maxBytes, out);
    }
    return out;
}

}  // namespace

NVMPreprocessTask::NVMPreprocessTask(std::vector<uint8_t> block, int /*channelMode*/, bool last)
    : isLastAudio_(last), rawData_(std::move(block)) {}

void NVMPreprocessTask::main() {
    encodeRAWToSpeex(rawData_);
}

void NVMPreprocessTask::encodeRAWToSpeex(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> out;
    bool wasCancelled = false;
    try {
        out = encodeBlock(block, FRAME_SIZE, MAX_NB_BYTES, QUALITY, [&] {
            if (!isCancelled()) return false;
            wasCancelled = true;
            return true;
        });
    } catch (const std::exception& e) {
        ns::Log::error(std::string("speech encoding failed: ") + e.what());
        if (auto d = delegate_.lock()) d->errorPreprocessDelegate();
        return;
    }
    auto d = delegate_.lock();
    if (wasCancelled) {
        ns::Log::debug("proprecess is cancel");
        if (d) d->stopPreprocessDelegate("preprocessTask cancel");
    }
    if (d) d->printPreprocessResult(out, isLastAudio_);
}

std::vector<uint8_t> NVMPreprocessTask::encode(const std::vector<uint8_t>& block) {
    try {
        return encodeBlock(block, 320, 200, 7, nullptr);
    } catch (const std::exception&) {
        return {};
    }
}
