// The least any program that draws its map through GL pays on this machine before its first
// picture: bringing up the software GL driver, a framebuffer the size of zuvo's window, one
// cleared frame read back. No window, no fonts, no map. bench/peers/navit_launch_peer.py times
// this process whole beside the two launches it compares.
#include <GLES/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gl/Context.h"
#include "tools/CommandLine.h"

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: gl_floor (no arguments)";
    if (const auto done = tools::checkWords(argc, argv, "gl_floor", kUsage)) return *done;
    if (argc > 1)
        return tools::refuseCommandLine("gl_floor", std::string("unknown word ") + argv[1], kUsage);
    constexpr int kWidth = 640, kHeight = 960;
    std::string error;
    auto context = gl::Context::create(kWidth, kHeight, &error);
    if (!context) {
        std::fprintf(stderr, "gl_floor: %s\n", error.c_str());
        return 1;
    }
    glClearColor(0.93f, 0.95f, 0.86f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    if (!context->readImagePixels(pixels.data())) {
        std::fprintf(stderr, "gl_floor: the frame could not be read back\n");
        return 1;
    }
    return pixels[0] == 0 ? 1 : 0;
}
