// The demo: runs the main job on the embedded default data and writes what a person
// would look at under the output folder given as the only argument.
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : "out/demo";
    std::filesystem::create_directories(out);
    std::ofstream log(out / "demo.log");
    log << "zuvo demo: nothing to show yet\n";
    std::cout << "zuvo demo: wrote " << (out / "demo.log").string() << "\n";
    return 0;
}
