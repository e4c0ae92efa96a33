#include "mapsdk/QMMapSDKResources.h"

#include <filesystem>
#include <mutex>

#include "platform/ns/Bundle.h"
#include "platform/ui/Window.h"

const std::optional<std::string>& QMMapSDKResources::vodizIvaViewBundle() {
    static std::once_flag once;
    static std::optional<std::string> root;
    std::call_once(once, [] {
        if (auto b = ns::Bundle::main().bundle("VodizIva.bundle")) root = b->root();
    });
    return root;
}

std::optional<std::string> QMMapSDKResources::pathForImageWithName(const std::string& name) {
    const auto& root = vodizIvaViewBundle();
    if (!root) return std::nullopt;
    namespace fs = std::filesystem;
    if (ui::Screen::main().scale() == 2) {
        const fs::path twice = fs::path(*root) / (name + "@2x.png");
        if (fs::exists(twice)) return twice.string();
    }
    const fs::path plain = fs::path(*root) / (name + ".png");
    if (fs::exists(plain)) return plain.string();
    return std::nullopt;
}
