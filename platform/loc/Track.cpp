#include "platform/loc/Track.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace loc {
namespace {

constexpr double kGpxAccuracyMetres = 5;

bool validCoordinate(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 &&
           std::fabs(lon) <= 180;
}

// A number filling the whole field (blanks around it allowed).
std::optional<double> number(std::string_view field) {
    std::string s(field);
    const char* p = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
    if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// "2013-06-01T08:00:00Z", optional fraction, "Z" or "+hh:mm"; seconds since 1970.
std::optional<double> isoTime(std::string_view text) {
    std::string s(text);
    int y, mo, d, h, mi;
    double sec;
    int used = 0;
    if (std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf%n", &y, &mo, &d, &h, &mi, &sec, &used) != 6)
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec < 0 || sec >= 61)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    double t = double(timegm(&tm)) + sec;
    std::string_view zone = std::string_view(s).substr(size_t(used));
    if (zone.empty() || zone == "Z") return t;
    int zh = 0, zm = 0;
    char sign = 0;
    if (std::sscanf(std::string(zone).c_str(), "%c%d:%d", &sign, &zh, &zm) != 3 ||
        (sign != '+' && sign != '-'))
        return std::nullopt;
    const double offset = zh * 3600.0 + zm * 60.0;
    return sign == '+' ? t - offset : t + offset;
}

// The text of <tag>…</tag> inside `element`, if present.
std::optional<std::string_view> child(std::string_view element, std::string_view tag) {
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const auto a = element.find(open);
    if (a == std::string_view::npos) return std::nullopt;
    const auto b = element.find(close, a + open.size());
    if (b == std::string_view::npos) return std::nullopt;
    return element.substr(a + open.size(), b - a - open.size());
}

std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        // Whole attribute names only ("lat" must not match inside "plat").
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n')) continue;
        size_t p = at + name.size();
        while (p < tag.size() && tag[p] == ' ') ++p;
        if (p >= tag.size() || tag[p] != '=') continue;
        ++p;
        while (p < tag.size() && tag[p] == ' ') ++p;
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) return std::nullopt;
        const char quote = tag[p];
        const auto end = tag.find(quote, p + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return tag.substr(p + 1, end - p - 1);
    }
    return std::nullopt;
}

// Line numbers of increasing offsets, counted once through the text.
class LineCounter {
  public:
    explicit LineCounter(std::string_view text) : text_(text) {}
    int at(size_t offset) {
        for (; scanned_ < offset && scanned_ < text_.size(); ++scanned_)
            if (text_[scanned_] == '\n') ++line_;
        return line_;
    }

  private:
    std::string_view text_;
    size_t scanned_ = 0;
    int line_ = 1;
};

// Appends a fix unless its time goes back; false (with the error set) when it does.
bool append(Track& track, const Location& fix, int line) {
    if (!track.fixes.empty() && fix.timestamp < track.fixes.back().timestamp) {
        track.error = "time goes back";
        track.errorLine = line;
        return false;
    }
    track.fixes.push_back(fix);
    return true;
}

void stop(Track& track, int line, std::string why) {
    track.error = std::move(why);
    track.errorLine = line;
}

template <class F>
void eachLine(std::string_view text, F fn) {
    int number = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        if (!fn(line, number)) return;
        if (end == text.size()) return;
        pos = end + 1;
    }
}

bool blank(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t') return false;
    return true;
}

}  // namespace

Track parseGpx(std::string_view text) {
    Track track;
    if (text.find("<gpx") == std::string_view::npos) {
        stop(track, 1, "not a GPX document");
        return track;
    }
    LineCounter lines(text);
    size_t pos = 0;
    int index = 0;
    bool timed = false;
    for (;;) {
        size_t a = text.find("<trkpt", pos);
        const size_t r = text.find("<rtept", pos);
        if (r < a) a = r;
        if (a == std::string_view::npos) break;
        const int line = lines.at(a);
        const auto tagEnd = text.find('>', a);
        if (tagEnd == std::string_view::npos) {
            stop(track, line, "unterminated point");
            return track;
        }
        std::string_view tag = text.substr(a, tagEnd - a);
        std::string_view body;
        size_t next = tagEnd + 1;
        if (tag.empty() || tag.back() != '/') {
            const std::string close = "</" + std::string(text.substr(a + 1, 5)) + ">";
            const auto c = text.find(close, tagEnd);
            if (c == std::string_view::npos) {
                stop(track, line, "unterminated point");
                return track;
            }
            body = text.substr(tagEnd + 1, c - tagEnd - 1);
            next = c + close.size();
        }
        pos = next;
        const auto lat = attribute(tag, "lat");
        const auto lon = attribute(tag, "lon");
        const double la = lat ? number(*lat).value_or(NAN) : NAN;
        const double lo = lon ? number(*lon).value_or(NAN) : NAN;
        if (!validCoordinate(la, lo)) {
            stop(track, line, "bad coordinates");
            return track;
        }
        Location fix;
        fix.latitude = la;
        fix.longitude = lo;
        // Points carry no accuracy of their own; a receiver's typical one keeps them valid fixes.
        fix.horizontalAccuracy = kGpxAccuracyMetres;
        if (auto ele = child(body, "ele")) {
            auto v = number(*ele);
            if (!v) return stop(track, line, "bad elevation"), track;
            fix.altitude = *v;
        }
        for (auto [tagName, field] :
             {std::pair{"speed", &fix.speed}, std::pair{"course", &fix.course}}) {
            if (auto t = child(body, tagName)) {
                auto v = number(*t);
                if (!v) return stop(track, line, std::string("bad ") + tagName), track;
                *field = *v;
            }
        }
        auto time = child(body, "time");
        if (index == 0) timed = time.has_value();
        if (time.has_value() != timed) return stop(track, line, "time missing or extra"), track;
        if (time) {
            auto t = isoTime(*time);
            if (!t) return stop(track, line, "bad time"), track;
            fix.timestamp = *t;
        } else {
            fix.timestamp = index;  // untimed tracks play at 1 Hz
        }
        if (!append(track, fix, line)) return track;
        ++index;
    }
    return track;
}

Track parseCsv(std::string_view text) {
    Track track;
    eachLine(text, [&](std::string_view line, int number) {
        if (blank(line) || line.front() == '#') return true;
        std::vector<std::string_view> fields;
        size_t start = 0;
        for (;;) {
            const auto comma = line.find(',', start);
            fields.push_back(line.substr(
                start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        std::vector<double> values;
        for (auto f : fields) {
            auto v = loc::number(f);
            if (!v) break;
            values.push_back(*v);
        }
        // A header line naming the columns may open the file.
        if (values.empty() && track.fixes.empty() && number == 1) return true;
        if (fields.size() != 6 || values.size() != 6) {
            stop(track, number, "expected 6 numbers");
            return false;
        }
        if (!validCoordinate(values[1], values[2])) {
            stop(track, number, "bad coordinates");
            return false;
        }
        Location fix;
        fix.timestamp = values[0];
        fix.latitude = values[1];
        fix.longitude = values[2];
        fix.horizontalAccuracy = values[3];
        fix.speed = values[4];
        fix.course = values[5];
        return append(track, fix, number);
    });
    return track;
}

Track parseTrackLines(std::string_view text, const MapToLonLat& toLonLat) {
    Track track;
    eachLine(text, [&](std::string_view line, int number) {
        if (blank(line)) return true;
        double x, y, accuracy, speed, bearing;
        long time;
        int used = 0;
        const std::string s(line);
        if (std::sscanf(s.c_str(), "location:%lf,%lf accuracy:%lf speed:%lf time:%ld bearing:%lf%n",
                        &x, &y, &accuracy, &speed, &time, &bearing, &used) != 6) {
            stop(track, number, "not a fix line");
            return false;
        }
        const auto [lon, lat] = toLonLat ? toLonLat(x, y) : std::pair{x, y};
        if (!validCoordinate(lat, lon)) {
            stop(track, number, "bad coordinates");
            return false;
        }
        Location fix;
        fix.latitude = lat;
        fix.longitude = lon;
        fix.horizontalAccuracy = accuracy;
        fix.speed = speed;
        fix.course = bearing;
        fix.timestamp = double(time);
        return append(track, fix, number);
    });
    return track;
}

}  // namespace loc
