#pragma once

// Finds where speech begins and ends in a stream of 16-bit values (both channels interleaved,
// 32000 a second). The stream is cut into 30 ms frames every 10 ms and the frames into packs of
// 13; a pack is speech when more than half its frames are. Speech starts with the first speech
// pack (with what the history holds from before it) and ends after more than `endSilenceFrames`
// unvoiced frames that follow at least 20 voiced ones.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "speech/Vad.h"

struct detectVadRes {
    bool valid = false;
    bool started = false;  // never set: callers read the detector's unvoiced count instead
    bool ended = false;
};

class Detectwav {
  public:
    Detectwav(int bits, int rate, int historyFrames, int endSilenceFrames, int frameLength,
              int frameShift, int packFrames, double adjustment, double threshold, double minSignal,
              int averageNumber, int seconds);

    std::unique_ptr<detectVadRes> detect(const int16_t* values, int count);
    // The speech not yet handed out, in whole frames; nothing before speech has started.
    std::optional<std::vector<int16_t>> getoutPartWav(int frame);
    int getUnvoiced_num() const { return unvoiced_; }
    void reset();
    static void deleteRes(std::unique_ptr<detectVadRes> res) { res.reset(); }

    // What tests look at.
    bool started() const { return started_; }
    int speechCount() const { return speechCount_; }
    int historyCount() const { return historyCount_; }
    int voiced() const { return voiced_; }
    const Vad& classifier() const { return vad_; }

    static constexpr int kMinVoicedFrames = 20;

  private:
    int headOffsetFor(int historyCount) const;
    void merge_data(const int16_t* values, int count);
    void reputData();
    void putHeadData(int p);
    void putOnePack(int p, int frames);

    Vad vad_;
    int endSilenceFrames_;
    int frameLength_;
    int frameShift_;
    int packFrames_;
    int unvoiced_ = 0;
    int voiced_ = 0;
    int speechCount_ = 0;
    bool started_ = false;
    std::vector<int16_t> speech_;
    int speechCapacity_;
    int historyCapacity_;
    std::vector<int16_t> history_;
    int historyCount_ = 0;
    int headOffset_ = 0;
    int readPos_ = 0;
    std::vector<int16_t> block_;  // the history's head and the new values, being analysed
};

void deleteDetectwav(std::unique_ptr<Detectwav> detector);
