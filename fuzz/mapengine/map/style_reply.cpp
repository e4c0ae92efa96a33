#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/io/Stream.h"

// The style service's reply: int32 count, then entries of int32 length and bytes.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const bool cacheReady = [] {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("zuvo-fuzz-style-" + std::to_string(::getpid()));
        VodizIva::DBCache::setCachePath(folder.string());
        // Gone with the process, however many inputs it ran.
        std::atexit([] {
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                        ("zuvo-fuzz-style-" + std::to_string(::getpid())));
        });
        return true;
    }();
    (void)cacheReady;
    VodizIva::VectorStream reply;
    reply.setData(std::string(reinterpret_cast<const char*>(data), size));
    reply.setPosition(0);
    VodizIva::GeometryPackage::readStyleReply(reply, "fuzz");
    VodizIva::GeometryPackage::netSpecialStylePkg.clear();
    return 0;
}
