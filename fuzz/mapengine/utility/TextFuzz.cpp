#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/utility/core/String.h"
#include "mapengine/utility/utils/StringOpt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    VodizIva::conv_rfc_1123_to_local(text.c_str());
    VodizIva::StringOpt::conv_httptime_to_local(text);
    std::vector<std::string> parts;
    VodizIva::StringOpt::Split(parts, text, ':');
    std::string line = text;
    VodizIva::trim(line);
    zedor::core::String engineText(text);
    engineText.split(",");
    engineText.replace(";", "");
    return 0;
}
