#include "tools/samplecity/CityOutline.h"

#include <charconv>
#include <cstdint>
#include <sstream>

namespace tools {

namespace {

constexpr const char* kHeader = "zuvo city outline 1";

void number(std::string& out, double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out += '\t';
    out.append(buffer, r.ptr);
}

void text(std::string& out, const std::string& s) {
    out += '\t';
    out += s;
}

std::string hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::optional<std::string> unhex(const std::string& s) {
    if (s.size() % 2) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < s.size(); i += 2) {
        unsigned value = 0;
        const auto r = std::from_chars(s.data() + i, s.data() + i + 2, value, 16);
        if (r.ec != std::errc() || r.ptr != s.data() + i + 2) return std::nullopt;
        out += char(value);
    }
    return out;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t tab = line.find('\t', at);
        out.push_back(line.substr(at, tab - at));
        if (tab == std::string::npos) return out;
        at = tab + 1;
    }
}

std::optional<double> toNumber(const std::string& s) {
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// The points from field `first` on, in pairs.
std::optional<std::vector<CityXY>> pointsFrom(const std::vector<std::string>& f, size_t first) {
    if (f.size() < first || (f.size() - first) % 2) return std::nullopt;
    std::vector<CityXY> out;
    for (size_t i = first; i < f.size(); i += 2) {
        const auto x = toNumber(f[i]), y = toNumber(f[i + 1]);
        if (!x || !y) return std::nullopt;
        out.emplace_back(*x, *y);
    }
    return out;
}

}  // namespace

std::string CityOutline::styleEntry(const std::string& code) const {
    const auto it = styleEntries.find(code);
    return it == styleEntries.end() ? "" : it->second;
}

std::optional<CityXY> CityOutline::anchor(const std::string& name) const {
    const auto it = anchors.find(name);
    if (it == anchors.end()) return std::nullopt;
    return it->second;
}

std::string CityOutline::serialise() const {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [name, at] : anchors) {
        out += "anchor";
        text(out, name);
        number(out, at.first);
        number(out, at.second);
        out += '\n';
    }
    for (const auto& [code, entry] : styleEntries) {
        out += "style";
        text(out, code);
        text(out, hex(entry));
        out += '\n';
    }
    for (const CityStreet& s : streets) {
        out += "street";
        text(out, s.code);
        text(out, s.name);
        for (const CityXY& p : s.points) number(out, p.first), number(out, p.second);
        out += '\n';
    }
    for (const auto& ramp : ramps) {
        out += "ramp";
        for (const CityXY& p : ramp) number(out, p.first), number(out, p.second);
        out += '\n';
    }
    for (const CityLabelPoint& p : points) {
        out += "point";
        text(out, p.uid);
        text(out, p.name);
        text(out, p.code);
        number(out, p.at.first);
        number(out, p.at.second);
        out += '\n';
    }
    // A file cut short at a line's end would otherwise read as a smaller city.
    return out + "end\n";
}

std::optional<CityOutline> CityOutline::parse(const std::string& input, std::string* error) {
    std::istringstream in(input);
    std::string line;
    int n = 0;
    const auto fail = [&](const std::string& reason) -> std::optional<CityOutline> {
        if (error) *error = "line " + std::to_string(n) + ": " + reason;
        return std::nullopt;
    };
    if (!std::getline(in, line) || (++n, line != kHeader)) return fail("not a city outline");
    CityOutline o;
    bool ended = false;
    while (std::getline(in, line)) {
        ++n;
        if (line.empty()) continue;
        if (ended) return fail("a line after the end");
        const std::vector<std::string> f = fields(line);
        const std::string& kind = f[0];
        if (kind == "anchor" && f.size() == 4) {
            const auto at = pointsFrom(f, 2);
            if (!at) return fail("bad anchor point");
            o.anchors[f[1]] = at->front();
        } else if (kind == "style" && f.size() == 3) {
            auto entry = unhex(f[2]);
            if (!entry) return fail("bad style entry");
            o.styleEntries[f[1]] = std::move(*entry);
        } else if (kind == "street" && f.size() >= 3) {
            auto pts = pointsFrom(f, 3);
            if (!pts) return fail("bad street points");
            o.streets.push_back({f[1], f[2], std::move(*pts)});
        } else if (kind == "ramp") {
            auto pts = pointsFrom(f, 1);
            if (!pts) return fail("bad ramp points");
            o.ramps.push_back(std::move(*pts));
        } else if (kind == "point" && f.size() == 6) {
            const auto at = pointsFrom(f, 4);
            if (!at) return fail("bad point");
            o.points.push_back({f[1], f[2], f[3], at->front()});
        } else if (kind == "end" && f.size() == 1) {
            ended = true;
        } else {
            return fail("unknown line \"" + kind + "\"");
        }
    }
    if (!ended) return fail("the outline ends early");
    return o;
}

std::filesystem::path builtCityFolder() {
    return ZUVO_CITY_DATA;
}

}  // namespace tools
