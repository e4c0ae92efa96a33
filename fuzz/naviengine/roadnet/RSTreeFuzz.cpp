// Arbitrary bytes as the four index files: the parameter and page-directory pages, the root and
// the pages below it. Opening must refuse what it cannot trust; what opens is queried, grown and
// closed without crashing or hanging.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "naviengine/src/roadnet/RSTree.h"

using namespace norvi::map::naviengine;

namespace {

const std::string& scratchFolder() {
    static const std::string folder = [] {
        char dir[] = "/tmp/rstree_fuzz_XXXXXX";
        const char* made = mkdtemp(dir);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

std::string basePath() {
    static const std::string base = [] {
        // Gone with the process, however many inputs it ran.
        if (scratchFolder() != "/tmp")
            std::atexit([] { std::filesystem::remove_all(scratchFolder()); });
        return scratchFolder() + "/RD";
    }();
    return base;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void collect(rstree, const typinterval*, unsigned char* info, void* user, bool* modified, bool*) {
    ++*static_cast<int*>(user);
    info[0] ^= 1;
    *modified = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string base = basePath();
    // A valid index first, so the parameter pages are mostly sound and the fuzzer reaches the
    // nodes; then the input overwrites the start of each file in turn.
    CreateRST(base, 512, 0);
    rstree tree = nullptr;
    if (OpenRST(&tree, base)) {
        for (int i = 0; i < 40; ++i) {
            const typinterval r[2] = {{float(i), float(i + 3)}, {float(i % 7), float(i % 7 + 2)}};
            unsigned char info[16] = {};
            bool inserted;
            InsertRecord(tree, r, info, inserted);
        }
        CloseRST(&tree);
    }
    if (size < 1) return 0;
    const char* suffixes[4] = {"", ".Data", ".DirPD", ".DataPD"};
    const int which = data[0] % 5;
    const uint8_t* body = data + 1;
    const size_t len = size - 1;
    if (which < 4) {
        const std::string path = base + suffixes[which];
        FILE* f = std::fopen(path.c_str(), "r+b");
        if (f != nullptr) {
            std::fwrite(body, 1, len, f);
            std::fclose(f);
        }
    } else {
        for (int i = 0; i < 4; ++i) writeFile(base + suffixes[i], body, len);
    }
    tree = nullptr;
    if (!OpenRST(&tree, base)) return 0;
    const typinterval all[2] = {{-1e30f, 1e30f}, {-1e30f, 1e30f}};
    int found = 0;
    RegionQuery(tree, all, nullptr, Intersects, Intersects, collect, &found);
    for (int i = 0; i < 20; ++i) {
        const typinterval r[2] = {{float(i * 2), float(i * 2 + 1)}, {0, 1}};
        unsigned char info[16] = {};
        bool inserted;
        InsertRecord(tree, r, info, inserted);
    }
    RegionQuery(tree, all, nullptr, Intersects, Intersects, collect, &found);
    if (!CloseRST(&tree) && tree != nullptr) {
        // A failed close keeps the handle; the files are recreated next round anyway.
        CloseRST(&tree);
    }
    return 0;
}
