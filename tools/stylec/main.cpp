// zuvo-stylec <style.json> <out.sym>
// The engine ships no style of its own; ours are written as JSON under resources/styles/ and
// compiled with this tool (the same compiler the tests and the sample-city builder use).
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/mapwriter/MapDataWriters.h"
#include "tools/mapwriter/StyleCompiler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zuvo-stylec <style.json> <out.sym>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "zuvo-stylec: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream json;
    json << in.rdbuf();
    std::string sym, error;
    if (!fixtures::compileStyle(json.str(), sym, error)) {
        std::cerr << "zuvo-stylec: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    if (!fixtures::writeFile(argv[2], sym)) {
        std::cerr << "zuvo-stylec: cannot write " << argv[2] << "\n";
        return 1;
    }
    std::cout << "zuvo-stylec: " << argv[2] << " (" << sym.size() << " bytes)\n";
    return 0;
}
