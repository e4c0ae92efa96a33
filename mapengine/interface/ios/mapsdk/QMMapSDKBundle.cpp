#include "mapengine/interface/ios/mapsdk/QMMapSDKBundle.h"

#include "platform/ui/Window.h"

const std::optional<ns::Bundle>& QMMapSDKBundle::vodizIvaViewBundle() {
    static const std::optional<ns::Bundle> bundle = ns::Bundle::main().bundle("VodizIva.bundle");
    return bundle;
}

std::optional<std::string> QMMapSDKBundle::pathForImageWithName(const ns::Bundle& bundle,
                                                                const std::string& name) {
    if (ui::Screen::main().scale() == 2)
        if (auto path = bundle.path(name + "@2x", "png")) return path;
    return bundle.path(name, "png");
}
