#pragma once

#include <cstdint>

// Classifies frames as speech or not by their energy against a slowly following background:
// a frame is speech when the smoothed level stands more than `threshold` dB above it.
class Vad {
  public:
    Vad(int frameLength, int frameShift, double adjustment, double threshold, double minSignal,
        double averageNumber);

    // 10 log10 of the frame's mean square (over the full frame length, at least 1).
    double log_root_mean_square(const int16_t* values, int first, int end) const;
    void classify(const int16_t* values, int first, int end);
    bool isspeech(const int16_t* values, int first, int end);
    // How many of `frames` frames from `first`, one frame shift apart, are speech.
    int detect_voice(const int16_t* values, int first, int end, int frames);
    void collect_stats(bool speech);
    void reset();
    void reset_stats();

    double level() const { return level_; }
    double background() const { return background_; }
    bool initialised() const { return initialised_; }

  private:
    double averageNumber_;
    double adjustment_;
    double level_ = 0;
    double background_ = 300.0;
    double minSignal_;
    double threshold_;
    int frameLength_;
    int frameShift_;
    bool isSpeech_ = false;
    // Kept as the detector always kept them; nothing reads them.
    int speechFrames_ = 1;
    int backgroundFrames_ = 1;
    double backgroundTotal_ = 0;
    double speechTotal_ = 0;
    bool initialised_ = false;
};
