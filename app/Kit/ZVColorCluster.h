#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gfx/Color.h"

// The colours of one block of an animated bar: entry i of one list belongs to entry i of the
// other. The bars read entry 0 as the strong colour and entry 1 as the pale one.
struct ZVColorCluster {
    std::vector<uint32_t> colorIntNumbers;  // 0xRRGGBB
    std::vector<double> colorAlphaNumbers;

    static std::shared_ptr<ZVColorCluster> colorClusterWithRGBAndAlphas(
        const std::vector<std::pair<uint32_t, double>>& pairs) {
        auto c = std::make_shared<ZVColorCluster>();
        for (const auto& [rgb, alpha] : pairs) {
            c->colorIntNumbers.push_back(rgb);
            c->colorAlphaNumbers.push_back(alpha);
        }
        return c;
    }
    // Entry `index` as a colour; clear when the cluster has no such entry.
    gfx::Color color(size_t index) const {
        if (index >= colorIntNumbers.size() || index >= colorAlphaNumbers.size()) {
            return gfx::Color::clear();
        }
        return gfx::Color::hex(colorIntNumbers[index], colorAlphaNumbers[index]);
    }
};
