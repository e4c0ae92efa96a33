#include "speech/NVMVad.h"

#include <cstring>

#include "platform/ns/Log.h"
#include "speech/Detectwav.h"

namespace {

std::unique_ptr<Detectwav> makeDetector() {
    ns::Log::debug("wavVadDetector start!");
    ns::Log::debug("chlType=2");
    // 16-bit values at 32000 a second (two channels of 16 kHz); 30 frames of history, 0.9 s
    // of silence ends speech; 30 ms frames every 10 ms in packs of 13; 10 dB over the
    // background; a 30 s speech buffer.
    return std::make_unique<Detectwav>(16, 32000, 30, 90, 960, 320, 13, 0.0025, 10.0, 0.0, 8, 30);
}

}  // namespace

NVMVad::NVMVad(int /*channelMode*/) : detector_(makeDetector()) {}

NVMVad::~NVMVad() {
    if (detector_) ns::Log::debug("wavVadDetector end!");
}

Detectwav& NVMVad::detectorNow() {
    if (!detector_) detector_ = makeDetector();
    return *detector_;
}

void NVMVad::update() {
    if (!detector_) return;
    deleteDetectwav(std::move(detector_));
    ns::Log::debug("wavVadDetector end!");
}

std::vector<uint8_t> NVMVad::getVadData(const std::vector<uint8_t>& bytes, int /*channelMode*/,
                                        bool userStop) {
    std::vector<uint8_t> out;
    if (bytes.empty()) return out;
    Detectwav& detector = detectorNow();
    std::vector<int16_t> values(bytes.size() / 2);
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 2);
    const int total = int(values.size());
    for (int at = 0; at < total; at += kChunkValues) {
        const int n = std::min(kChunkValues, total - at);
        auto res = detector.detect(values.data() + at, n);
        if (!res->valid) {
            if (delegate_) delegate_->errorVADWork();
            continue;
        }
        if (userStop) {
            ns::Log::debug("检测到用户手动停止，触发VAD语音结束");
            if (delegate_) delegate_->voiceEndDelegate(true);
        } else if (res->ended) {
            ns::Log::debug("检测到语音结束，停止录音。");
            if (delegate_) delegate_->voiceEndDelegate(true);
            break;
        }
        if (!res->started && detector.getUnvoiced_num() > kMaxUnvoicedBeforeSpeech) {
            ns::Log::debug("有效声音未开始，无效声音时长达3秒");
            if (delegate_) delegate_->unvaluealbeVoiceDelegate(true);
            break;
        }
        auto part = detector.getoutPartWav(320);
        if (!part) {
            ns::Log::debug("没有取到有效数据");
            continue;
        }
        const size_t old = out.size();
        out.resize(old + part->size() * 2);
        std::memcpy(out.data() + old, part->data(), part->size() * 2);
    }
    if (delegate_) delegate_->pin(out);
    return out;
}
