#include "app/Route/ZVColorfulLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gfx/Font.h"
#include "platform/ui/BarItem.h"

namespace {

constexpr double kHeightLimit = 9999;

std::string utf8(const std::u32string& s, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        const char32_t c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

bool fits(const std::u32string& s, int from, int to, double width, const gfx::Font& font) {
    const ns::Size size =
        font.measure(utf8(s, static_cast<size_t>(from), static_cast<size_t>(to) + 1),
                     {width, kHeightLimit}, gfx::LineBreak::kCharWrap);
    return size.height <= 1.5 * font.lineHeight();
}

}  // namespace

std::shared_ptr<ZVColorfulLabel> ZVColorfulLabel::initWithFrame(const ui::Rect& frame,
                                                                const std::string& text) {
    auto label = std::make_shared<ZVColorfulLabel>(frame);
    label->setText(text);
    return label;
}

std::string ZVColorfulLabel::textWithoutMarkers(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '[' && c != ']') out += c;
    return out;
}

double ZVColorfulLabel::heightOfText(const std::string& text, const gfx::Font& font, double width) {
    return font.measure(textWithoutMarkers(text), {width, kHeightLimit}, gfx::LineBreak::kCharWrap)
        .height;
}

std::vector<int> ZVColorfulLabel::colorsOfText(const std::string& text) {
    const std::u32string s = gfx::decodeUtf8Lenient(text);
    std::vector<int> flags;
    flags.reserve(s.size());
    size_t p = 0;
    while (p < s.size()) {
        const size_t open = s.find(U'[', p);
        const size_t close = open == std::u32string::npos ? open : s.find(U']', open + 1);
        // Text before a marker, and everything after an unclosed one, is normal; a stray "]"
        // is a marker too and is neither drawn nor counted.
        const size_t plainEnd = close == std::u32string::npos ? s.size() : open;
        for (; p < plainEnd; ++p)
            if (s[p] != U'[' && s[p] != U']') flags.push_back(0);
        if (close == std::u32string::npos) break;
        for (p = open + 1; p < close; ++p)
            if (s[p] != U'[') flags.push_back(1);
        p = close + 1;
    }
    return flags;
}

int ZVColorfulLabel::splitText(const std::u32string& s, int start, ui::Size size,
                               const gfx::Font& font) {
    const int last = static_cast<int>(s.size()) - 1;
    const double L = std::max(1.0, font.lineHeight());
    int e = std::min(last, static_cast<int>(start + size.width / L - 1));
    e = std::max(e, start);
    if (!fits(s, start, e, size.width, font)) {
        // Every line keeps at least one character, even in a width narrower than it.
        while (e > start && !fits(s, start, e, size.width, font)) --e;
        return e;
    }
    while (e < last && fits(s, start, e + 1, size.width, font)) ++e;
    return e;
}

std::vector<int> ZVColorfulLabel::splitText(const std::string& plain, ui::Size size,
                                            const gfx::Font& font) {
    const std::u32string s = gfx::decodeUtf8Lenient(plain);
    std::vector<int> lines;
    for (int start = 0; start < static_cast<int>(s.size());) {
        const int end = splitText(s, start, size, font);
        lines.push_back(start);
        lines.push_back(end);
        start = end + 1;
    }
    return lines;
}

bool ZVColorfulLabel::isMoreThanOneLine(ui::Size size, const gfx::Font& font) {
    return size.height > 1.5 * font.lineHeight();
}

void ZVColorfulLabel::sizeToFitText() {
    ui::Rect f = frame();
    f.height = heightOfText(text(), font(), f.width);
    setFrame(f);
}

void ZVColorfulLabel::drawText(gfx::Context& ctx, const ui::Rect&) {
    const gfx::Font font = this->font().valid() ? this->font() : gfx::Font::system(14);
    const ui::Color highlight = hightlightColor_.value_or(ui::Color::hex(kHighlightColor, 1));
    const ui::Color normal = ui::Color::hex(kNormalColor, 1);
    const std::u32string s = gfx::decodeUtf8Lenient(textWithoutMarkers(text()));
    const std::vector<int> lines = splitText(utf8(s, 0, s.size()), bounds().size(), font);
    if (lines.size() < 2) return;
    const std::vector<int> colours = colorsOfText(text());
    const double L = font.lineHeight();
    double y = 0;
    ctx.save();
    for (size_t l = 0; l + 1 < lines.size(); l += 2) {
        double x = 0;
        for (int i = lines[l]; i <= lines[l + 1]; ++i) {
            const std::string c = utf8(s, static_cast<size_t>(i), static_cast<size_t>(i) + 1);
            const ns::Size m = font.measure(c);
            const bool hi =
                static_cast<size_t>(i) < colours.size() && colours[static_cast<size_t>(i)];
            ctx.setFillColor(hi ? highlight : normal);
            ctx.drawText(c, ns::Rect{x, y, m.width, m.height}, font);
            x += m.width;
        }
        y += L;
    }
    ctx.restore();
}

// Overview label.

ZVOverviewLabel::ZVOverviewLabel(double metres, double seconds)
    : ui::Label(ui::Rect{0, 0, 200, 18}), distance_(metres), time_(seconds), timeInSecs_(seconds) {
    if (seconds > 3600) {
        const long long hours = static_cast<long long>(seconds + 0.000005) / 3600;
        const double rest = seconds - static_cast<double>(hours) * 3600;
        compositeTime_ = static_cast<long long>(rest + 0.000005) >= 60;
    }
    autofitUnits();
}

void ZVOverviewLabel::autofitUnits() {
    if (distance_ > 1000) {
        distance_ /= 1000;
        distanceUnit_ = "km";
    } else {
        distanceUnit_ = "m";
    }
    if (time_ < 59.99999995) {
        timeUnit_ = "sec";
    } else {
        time_ /= 60;
        if (time_ < 59.99999995) {
            timeUnit_ = "min";
        } else {
            time_ /= 60;
            timeUnit_ = "h";
        }
    }
    if (timeUnit_ == "sec") {
        time_ /= 60;
        timeUnit_ = "min";
        if (distance_ > 0.001) time_ = 1;
        if (distance_ < 0.001) time_ = 0;
    }
}

std::string ZVOverviewLabel::distanceText() const {
    char buf[64];
    if (distanceUnit_ == "m") {
        if (distance_ < 500)
            std::snprintf(buf, sizeof buf, "%.0f", distance_);
        else
            std::snprintf(buf, sizeof buf, "%d00", static_cast<int>(distance_ / 100));
    } else {
        std::snprintf(buf, sizeof buf, distance_ <= 10 ? "%.1f" : "%.0f", distance_);
    }
    return buf;
}

std::vector<std::string> ZVOverviewLabel::timeTexts() const {
    if (compositeTime_) {
        const long long s = static_cast<long long>(timeInSecs_);
        return {std::to_string(s / 3600), "h", std::to_string(s % 3600 / 60), "min"};
    }
    return {std::to_string(static_cast<long long>(time_)), timeUnit_};
}

void ZVOverviewLabel::draw(gfx::Context& ctx) {
    const gfx::Font number = gfx::Font::system(15), unit = gfx::Font::system(11);
    ctx.save();
    ctx.setFillColor(ui::Color{0, 0, 0, 1});
    const std::string d = distanceText();
    const ns::Size dn = number.measure(d), du = unit.measure(distanceUnit_);
    ctx.drawText(d, ns::Point{0, 0}, number);
    ctx.drawText(distanceUnit_, ns::Point{dn.width, dn.height - du.height}, unit);
    double x = dn.width + du.width + 17;
    const std::vector<std::string> parts = timeTexts();
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool isUnit = i % 2 == 1;
        const gfx::Font& f = isUnit ? unit : number;
        const ns::Size m = f.measure(parts[i]);
        ctx.drawText(parts[i], ns::Point{x, isUnit ? dn.height - m.height : 0}, f);
        x += m.width;
    }
    ctx.setStrokeColor(ui::Color{0, 0, 0, 1});
    ctx.setLineWidth(1);
    ctx.beginPath();
    const double lx = dn.width + du.width + 8;
    ctx.moveTo(lx, 4);
    ctx.lineTo(lx, dn.height - 4);
    ctx.stroke();
    ctx.restore();
}

// Loading view.

QMNavigationLoadingView::QMNavigationLoadingView(const ui::Rect& frame) : ui::View(frame) {
    auto indicator =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::kWhite);
    indicator->setFrame({frame.x + 20, frame.y, 50, frame.height});
    indicator->startAnimating();
    indicator_ = indicator;
    label_ = std::make_shared<ui::Label>(
        ui::Rect{frame.x + 60, frame.y, frame.width - 60, frame.height});
    label_->setTextColor(ui::Color::white(1));
    label_->setBackgroundColor(ui::Color::clear());
    addSubview(indicator_);
    addSubview(label_);
}

QMNavigationLoadingView::~QMNavigationLoadingView() {
    static_cast<ui::ActivityIndicatorView&>(*indicator_).stopAnimating();
}

void QMNavigationLoadingView::setLoadingInformation(const std::string& text) {
    label_->setText(text);
}
