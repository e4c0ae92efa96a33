// Arbitrary bytes as the recognition service's reply: its code, texts and places.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Search/ZVVoiceRecognizer.h"
#include "fuzz/JsonShapeMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZVVoiceRecognizer::parseReply(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
