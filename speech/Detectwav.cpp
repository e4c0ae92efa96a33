#include "speech/Detectwav.h"

#include <algorithm>
#include <cstring>

Detectwav::Detectwav(int bits, int rate, int historyFrames, int endSilenceFrames, int frameLength,
                     int frameShift, int packFrames, double adjustment, double threshold,
                     double minSignal, int averageNumber, int seconds)
    : vad_(frameLength, frameShift, adjustment, threshold, minSignal, double(averageNumber)),
      endSilenceFrames_(endSilenceFrames),
      frameLength_(frameLength),
      frameShift_(frameShift),
      packFrames_(packFrames),
      speechCapacity_((rate / 8) * (bits * seconds) / 2),
      historyCapacity_((historyFrames - 1) * frameShift + frameLength) {
    speech_.assign(size_t(std::max(speechCapacity_, 0)), 0);
    history_.assign(size_t(std::max(historyCapacity_, 0)), 0);
}

int Detectwav::headOffsetFor(int count) const {
    if (count < frameLength_) return count;
    return count - frameShift_ * ((count - frameLength_ + frameShift_) / frameShift_);
}

void Detectwav::merge_data(const int16_t* values, int count) {
    headOffset_ = headOffsetFor(historyCount_);
    block_.resize(size_t(headOffset_ + count));
    std::copy(history_.begin() + (historyCount_ - headOffset_), history_.begin() + historyCount_,
              block_.begin());
    if (count > 0) std::memcpy(block_.data() + headOffset_, values, size_t(count) * 2);
}

std::unique_ptr<detectVadRes> Detectwav::detect(const int16_t* values, int count) {
    auto res = std::make_unique<detectVadRes>();
    res->valid = true;
    merge_data(values, std::max(count, 0));
    const int m = int(block_.size());
    const int frames = std::max(0, (m - frameLength_ + frameShift_) / frameShift_);
    const int packs = (frames + packFrames_ - 1) / packFrames_;
    int p = 0;
    for (int i = 0; i < packs; ++i) {
        const int b = std::min(packFrames_, frames - i * packFrames_);
        const int f = vad_.detect_voice(block_.data(), p, m, b);
        if (2 * f <= b) {
            if (started_) putOnePack(p, b);
            unvoiced_ += b;
            if (started_ && unvoiced_ > endSilenceFrames_) {
                if (voiced_ >= kMinVoicedFrames) {
                    res->ended = true;
                    break;
                }
                // Too short to be speech: wait for the next start, still counting silence.
                const int unvoiced = unvoiced_;
                const int history = historyCount_;
                reset();
                unvoiced_ = unvoiced;
                historyCount_ = history;
                p += frameShift_ * b;
                continue;
            }
        } else {
            unvoiced_ = 0;
            voiced_ += f;
            if (!started_) {
                started_ = true;
                putHeadData(p);
            }
            putOnePack(p, b);
        }
        p += frameShift_ * b;
    }
    reputData();
    return res;
}

void Detectwav::reputData() {
    const int m = int(block_.size());
    const int cap = historyCapacity_;
    if (started_) {
        const int r = m - frameShift_ * ((m - frameLength_ + frameShift_) / frameShift_);
        const int keep = std::clamp(r, 0, std::min(m, cap));
        std::copy(block_.end() - keep, block_.end(), history_.begin());
        historyCount_ = keep;
        return;
    }
    if (m >= cap) {
        std::copy(block_.end() - cap, block_.end(), history_.begin());
        historyCount_ = cap;
        return;
    }
    const int k = historyCount_ == 0 ? 0 : headOffsetFor(historyCount_);
    if (m + historyCount_ < cap || historyCount_ + m - k <= cap) {
        std::copy(block_.begin() + k, block_.end(), history_.begin() + historyCount_);
        historyCount_ += m - k;
        return;
    }
    // Keep the newest history values that fit in front of the whole block.
    const int keep = cap - m;
    const int from = historyCount_ - k - keep;
    std::copy(history_.begin() + from, history_.begin() + from + keep, history_.begin());
    std::copy(block_.begin(), block_.end(), history_.begin() + keep);
    historyCount_ = cap;
}

void Detectwav::putHeadData(int p) {
    const int before = historyCount_ - headOffset_;
    for (int i = 0; i < before && speechCount_ < speechCapacity_; ++i)
        speech_[size_t(speechCount_++)] = history_[size_t(i)];
    if (speechCount_ == 0) {
        for (int i = 0; i < p && speechCount_ < speechCapacity_; ++i)
            speech_[size_t(speechCount_++)] = block_[size_t(i)];
        historyCount_ = 0;
    }
}

void Detectwav::putOnePack(int p, int frames) {
    const int n = frames * frameShift_;
    const int m = int(block_.size());
    for (int i = 0; i < n && p + i < m && speechCount_ < speechCapacity_; ++i)
        speech_[size_t(speechCount_++)] = block_[size_t(p + i)];
}

std::optional<std::vector<int16_t>> Detectwav::getoutPartWav(int frame) {
    if (!started_ || frame <= 0) return std::nullopt;
    const int fresh = std::min(speechCount_, speechCapacity_) - readPos_;
    const int n = fresh / frame * frame;
    if (n <= 0) return std::nullopt;
    std::vector<int16_t> out(speech_.begin() + readPos_, speech_.begin() + readPos_ + n);
    readPos_ += n;
    return out;
}

void Detectwav::reset() {
    unvoiced_ = 0;
    voiced_ = 0;
    speechCount_ = 0;
    historyCount_ = 0;
    headOffset_ = 0;
    readPos_ = 0;
    started_ = false;
    vad_.reset();
}

void deleteDetectwav(std::unique_ptr<Detectwav> detector) {
    detector.reset();
}
