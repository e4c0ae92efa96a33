// Arbitrary bytes as the image store's answer to an upload.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Share/ZVImageUploadRequestModel.h"
#include "fuzz/JsonShapeMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZVImageUploadRequestModel model("app", nullptr, "sign");
    model.parserJSONData(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
