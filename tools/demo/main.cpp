// The demo: runs the main job on the embedded default data and writes what a person would look
// at under the output folder given as the only argument: map PNGs, the guidance prompts of a
// replayed trip, spoken prompts as WAV, and demo.log with what each step did.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#ifdef ZUVO_DEMO_MAP
#include "tools/demo/DemoMap.h"
#endif
#ifdef ZUVO_DEMO_GUIDANCE
#include "tools/demo/DemoGuidance.h"
#endif
#ifdef ZUVO_DEMO_SPEECH
#include "tools/demo/DemoSpeech.h"
#endif

namespace {

using Step = std::function<void(const std::filesystem::path&, std::ostream&)>;

// Writes each line both to the terminal and to demo.log.
class TeeBuf : public std::streambuf {
public:
    TeeBuf(std::streambuf* a, std::streambuf* b) : a_(a), b_(b) {}

protected:
    int overflow(int c) override {
        if (c == EOF) return !EOF;
        return a_->sputc(static_cast<char>(c)) == EOF || b_->sputc(static_cast<char>(c)) == EOF ? EOF : c;
    }
    int sync() override { return a_->pubsync() | b_->pubsync(); }

private:
    std::streambuf* a_;
    std::streambuf* b_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = std::filesystem::absolute(argc > 1 ? argv[1] : "out/demo");
    std::filesystem::create_directories(out);
    std::ofstream file(out / "demo.log");
    TeeBuf tee(std::cout.rdbuf(), file.rdbuf());
    std::ostream log(&tee);

    std::vector<std::pair<std::string, Step>> steps;
#ifdef ZUVO_DEMO_MAP
    steps.emplace_back("map", demoMap);
#endif
#ifdef ZUVO_DEMO_GUIDANCE
    steps.emplace_back("guidance", demoGuidance);
#endif
#ifdef ZUVO_DEMO_SPEECH
    steps.emplace_back("speech", demoSpeech);
#endif
    for (const auto& [name, step] : steps) {
        const auto start = std::chrono::steady_clock::now();
        log << "== " << name << "\n";
        step(out, log);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        log << "== " << name << " done in " << ms.count() << " ms\n";
    }
    log << "zuvo demo: output in " << out.string() << "\n";
    log.flush();
    return 0;
}
