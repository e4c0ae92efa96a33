// The normal build's stand-in for libFuzzer: runs a target's entry once on each file named, or
// on each file of each folder named, so that every build keeps the targets compiling and ctest
// replays their seeds and past crash inputs. Each input is handed over in a buffer of exactly
// its size, so that AddressSanitizer sees a read one byte past its end. With -timeout=N (as
// libFuzzer takes it) an input that runs longer than N seconds ends the run as a crash does.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tools/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const char* g_input = "";

void onAlarm(int) {
    const char head[] = "timeout: no end to ";
    const char tail[] = " within the time limit\n";
    (void)!::write(2, head, sizeof head - 1);
    (void)!::write(2, g_input, std::strlen(g_input));
    (void)!::write(2, tail, sizeof tail - 1);
    ::_exit(70);
}

bool collect(const std::filesystem::path& path, std::vector<std::filesystem::path>& inputs) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        inputs.push_back(path);
        return true;
    }
    if (!std::filesystem::is_directory(path, error)) return false;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        if (entry.is_regular_file(error)) inputs.push_back(entry.path());
    }
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = std::filesystem::path(argv[0]).filename();
    const std::string usage = "usage: " + program + " [-timeout=SECONDS] <input file or folder>...";
    // -timeout=N as libFuzzer takes it; every other word names inputs
    unsigned timeoutSeconds = 0;
    std::vector<char*> words{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-timeout=", 0) != 0) {
            words.push_back(argv[i]);
            continue;
        }
        const std::string value = arg.substr(9);
        if (value.empty() || value.size() > 6 ||
            value.find_first_not_of("0123456789") != std::string::npos)
            return tools::refuseCommandLine(program, "no time limit in whole seconds: " + arg,
                                            usage);
        timeoutSeconds = static_cast<unsigned>(std::stoul(value));
    }
    if (const auto done =
            tools::checkWords(static_cast<int>(words.size()), words.data(), program, usage))
        return *done;
    std::vector<std::filesystem::path> inputs;
    for (size_t i = 1; i < words.size(); ++i) {
        if (!collect(words[i], inputs)) {
            std::fprintf(stderr, "%s: no such file or folder\n", words[i]);
            return 2;
        }
    }
    // A replay that finds nothing to run proves nothing.
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s <input file or folder>... (no inputs found)\n", argv[0]);
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "%s: cannot read\n", path.c_str());
            return 2;
        }
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
        g_input = path.c_str();
        if (timeoutSeconds > 0) {
            std::signal(SIGALRM, onAlarm);
            ::alarm(timeoutSeconds);
        }
        LLVMFuzzerTestOneInput(exact.get(), bytes.size());
        ::alarm(0);
    }
    std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
    return 0;
}
