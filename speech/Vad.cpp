#include "speech/Vad.h"

#include <algorithm>
#include <cmath>

Vad::Vad(int frameLength, int frameShift, double adjustment, double threshold, double minSignal,
         double averageNumber)
    : averageNumber_(averageNumber),
      adjustment_(adjustment),
      minSignal_(minSignal),
      threshold_(threshold),
      frameLength_(frameLength),
      frameShift_(frameShift) {
    reset();
}

double Vad::log_root_mean_square(const int16_t* values, int first, int end) const {
    double sum = 0;
    const int last = std::min(end, first + frameLength_);
    for (int i = std::max(first, 0); i < last; ++i) sum += double(values[i]) * values[i];
    // A short frame still divides by the whole length: it reads as quieter, as it always did.
    double mean = sum / frameLength_;
    if (mean < 1) mean = 1;
    return 10 * std::log10(mean);
}

void Vad::classify(const int16_t* values, int first, int end) {
    const double current = log_root_mean_square(values, first, end);
    isSpeech_ = false;
    if (current > minSignal_) {
        level_ =
            initialised_ ? (level_ * averageNumber_ + current) / (averageNumber_ + 1) : current;
        if (current < background_) {
            background_ = current;
        } else if (current > background_) {
            background_ += adjustment_ * (current - background_);
        }
        if (level_ < background_) level_ = background_;
        isSpeech_ = (level_ - background_) > threshold_;
    }
    initialised_ = true;
    collect_stats(isSpeech_);
}

bool Vad::isspeech(const int16_t* values, int first, int end) {
    classify(values, first, end);
    return isSpeech_;
}

int Vad::detect_voice(const int16_t* values, int first, int end, int frames) {
    int speech = 0;
    for (int i = 0; i < frames; ++i)
        if (isspeech(values, first + i * frameShift_, end)) ++speech;
    return speech;
}

void Vad::collect_stats(bool speech) {
    if (speech) {
        ++speechFrames_;
        speechTotal_ += level_;
    } else {
        ++backgroundFrames_;
        backgroundTotal_ += level_;
    }
}

void Vad::reset() {
    level_ = 0;
    background_ = 300.0;
    initialised_ = false;
    isSpeech_ = false;
    reset_stats();
}

void Vad::reset_stats() {
    speechFrames_ = 1;
    backgroundFrames_ = 1;
    backgroundTotal_ = 0;
    speechTotal_ = 0;
}
