// Writes the sample city: the storage folder with "libDataPkg.so", the city's offline package
// and its outline for the loopback services, and the tile payloads the fake tile service
// answers with. The build runs it once into the build tree, where zuvo serves the city from.
//
// The city is written whole into a staging folder beside each target folder and moved into
// place only when every file was written, so a run that fails (a folder it cannot make, a full
// disk) or is interrupted (SIGINT, SIGTERM) leaves the previous city as it was and no
// temporary file behind.
#include <unistd.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/CommandLine.h"
#include "tools/mapwriter/OutputFile.h"
#include "tools/samplecity/SampleCity.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder beside `target`, removed with everything in it when this goes.
class Staging {
  public:
    explicit Staging(const fs::path& target) {
        std::string name =
            (target.parent_path() / ("." + target.filename().string() + ".samplecity-XXXXXX"))
                .string();
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
    }
    ~Staging() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Makes `folder` (and its parents) unless it is one already.
bool makeFolder(const fs::path& folder, std::string& error) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        error = "cannot make folder " + folder.string() + ": " +
                (ec ? ec.message() : std::string("a file of that name is in the way"));
        return false;
    }
    return true;
}

// Moves every file of `staged` to the same place below `target`.
bool moveInto(const fs::path& staged, const fs::path& target, std::string& error) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(staged, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path to = target / fs::relative(it->path(), staged, ec);
        if (ec || !makeFolder(to.parent_path(), error)) break;
        fs::rename(it->path(), to, ec);
        if (ec) {
            error = "cannot move " + to.string() + " into place: " + ec.message();
            return false;
        }
    }
    if (ec && error.empty()) error = "cannot read " + staged.string() + ": " + ec.message();
    return error.empty();
}

// A failed write names the file it was staging; the user knows the target.
std::string targetName(std::string failure, const Staging& staging, const fs::path& target) {
    const std::string staged = staging.path().string();
    if (const auto at = failure.find(staged); at != std::string::npos)
        failure.replace(at, staged.size(), target.string());
    return failure;
}

int fail(const std::string& message) {
    // An interrupt makes the writes fail too; say what really happened.
    std::cerr << "samplecity: "
              << (fixtures::HeldSignals::interrupted() ? "interrupted; nothing changed" : message)
              << "\n";
    return 1;
}

int run(const fs::path& storage, const fs::path& tiles) {
    std::string error;
    if (!makeFolder(storage, error) || !makeFolder(tiles, error)) return fail(error);
    Staging storageStage(storage), tilesStage(tiles);
    if (storageStage.path().empty() || tilesStage.path().empty()) {
        return fail("cannot make a staging folder beside " +
                    (storageStage.path().empty() ? storage : tiles).string() + ": " +
                    std::strerror(errno));
    }
    tools::SampleCity city;
    if (!city.writeStorage(storageStage.path()) || !city.writePackage(storageStage.path()) ||
        !city.writeOutline(storageStage.path())) {
        return fail("cannot write " +
                    targetName(fixtures::lastWriteFailure(), storageStage, storage));
    }
    int expected = 0;
    for (int level = tools::SampleCity::kMinDataLevel; level <= tools::SampleCity::kMaxDataLevel;
         ++level) {
        for (auto [x, y] : city.tilesOfLevel(level)) {
            if (!city.tilePayload(level, x, y).empty()) ++expected;
        }
    }
    const int written = city.writeTiles(tilesStage.path());
    if (written != expected) {
        return fail("wrote only " + std::to_string(written) + " of " + std::to_string(expected) +
                    " tiles: cannot write " +
                    targetName(fixtures::lastWriteFailure(), tilesStage, tiles));
    }
    if (fixtures::HeldSignals::interrupted()) return fail("");
    if (!moveInto(storageStage.path(), storage, error) ||
        !moveInto(tilesStage.path(), tiles, error))
        return fail(error);
    std::cout << "samplecity: " << city.features().size() << " features, " << written
              << " tiles in " << tiles.string() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: samplecity <storage folder> <tiles folder>";
    if (const auto done = tools::checkWords(argc, argv, "samplecity", kUsage)) return *done;
    if (argc != 3) {
        std::cerr << kUsage << "\n";
        return 2;
    }
    fixtures::HeldSignals held;
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
