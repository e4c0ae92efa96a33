#include "platform/audio/Output.h"

namespace audio {

namespace {
OutputSink& sink() {
    static OutputSink s;
    return s;
}
}  // namespace

void setOutputSink(OutputSink s) {
    sink() = std::move(s);
}

const OutputSink& outputSink() {
    return sink();
}

}  // namespace audio
