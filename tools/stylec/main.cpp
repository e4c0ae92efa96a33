// zuvo-stylec <style.json> <out.sym>
// The engine ships no style of its own; ours are written as JSON under resources/styles/ and
// compiled with this tool (the same compiler the tests and the sample-city builder use). Bad
// input is answered with one line naming the file, the key and the value, and exit status 1;
// the output is replaced only by a complete package.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "tools/CommandLine.h"
#include "tools/mapwriter/OutputFile.h"
#include "tools/mapwriter/StyleCompiler.h"

namespace {

// A style description is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxInputBytes = 16u << 20;

int fail(const std::string& message) {
    std::cerr << "zuvo-stylec: " << message << "\n";
    return 1;
}

int run(const char* input, const char* output) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(input, ec)) {
        return fail(std::string(input) + ": " + (ec ? ec.message() : "not a readable file"));
    }
    if (std::filesystem::file_size(input, ec) > kMaxInputBytes) {
        return fail(std::string(input) + ": larger than " + std::to_string(kMaxInputBytes >> 20) +
                    " MiB, not a style description");
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) return fail(std::string(input) + ": " + std::strerror(errno));
    std::stringstream json;
    json << in.rdbuf();  // an empty file reads as nothing, which the compiler refuses
    std::string sym, error;
    // Point icons are read from files beside the description.
    if (!fixtures::compileStyle(json.str(), sym, error,
                                std::filesystem::path(input).parent_path().string())) {
        return fail(std::string(input) + ": " + error);
    }
    if (!fixtures::writeFileAtomically(output, sym, &error)) return fail("cannot write " + error);
    std::cout << "zuvo-stylec: " << output << " (" << sym.size() << " bytes)\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: zuvo-stylec <style.json> <out.sym>";
    if (const auto done = tools::checkWords(argc, argv, "zuvo-stylec", kUsage)) return *done;
    if (argc != 3) {
        std::cerr << kUsage << "\n";
        return 2;
    }
    fixtures::HeldSignals held;
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        return fail(std::string(argv[1]) + ": " + e.what());
    }
}
