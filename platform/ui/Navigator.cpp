#include "platform/ui/Navigator.h"

#include <algorithm>

#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Text.h"
#include "platform/ui/TabBarController.h"

namespace ui {

namespace {

bool isArgument(const std::string& segment) {
    return segment.size() >= 2 && segment.front() == '(' && segment.back() == ')';
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= s.size()) {
        const size_t end = std::min(s.find(sep, start), s.size());
        parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

const bool kRegistered = [] {
    platform::test::Sandbox::registerReset("ui.navigator", [] { Navigator::shared().reset(); });
    return true;
}();

}  // namespace

std::vector<std::string> urlSegments(const std::string& url) {
    std::string rest = url.substr(0, url.find_first_of("?#"));
    std::vector<std::string> out;
    const size_t colon = rest.find("://");
    if (colon == std::string::npos) {
        out.push_back("");
    } else {
        out.push_back(lower(rest.substr(0, colon)));
        rest = rest.substr(colon + 3);
    }
    for (auto& s : split(rest, '/')) {
        if (!s.empty()) out.push_back(std::move(s));
    }
    return out;
}

URLQuery parseURLQuery(const std::string& query) {
    URLQuery out;
    for (const auto& pair : split(query, '&')) {
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        const std::string key = pair.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
        const auto k = ns::text::percentUnescape(key, "UTF-8");
        const auto v = ns::text::percentUnescape(value, "UTF-8");
        out[k.ok() ? k.bytes : key] = std::string(v.ok() ? v.bytes : value);
    }
    return out;
}

int64_t URLMatch::integer(size_t i) const {
    return ns::text::scanInteger(text(i)).value_or(0);
}

double URLMatch::number(size_t i) const {
    return ns::text::scanDouble(text(i)).value_or(0);
}

bool URLMatch::flag(size_t i) const {
    const std::string t = text(i);
    size_t at = t.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    if (t[at] == '+' || t[at] == '-') ++at;
    while (at < t.size() && t[at] == '0') ++at;
    if (at >= t.size()) return false;
    const char c = t[at];
    return c == 'y' || c == 'Y' || c == 't' || c == 'T' || (c >= '1' && c <= '9');
}

Navigator& Navigator::shared() {
    static Navigator navigator;
    return navigator;
}

void Navigator::map(const std::string& pattern, Factory factory, bool shared) {
    Mapping m{pattern, pattern == "*" ? std::vector<std::string>{} : urlSegments(pattern),
              std::move(factory), shared, nullptr};
    maps_.push_back(std::move(m));
}

void Navigator::removeAllMaps() {
    maps_.clear();
}

Navigator::Mapping* Navigator::match(const std::string& url, URLMatch& out) {
    const auto segments = urlSegments(url);
    Mapping* fallback = nullptr;
    for (Mapping& m : maps_) {
        if (m.pattern == "*") {
            if (!fallback) fallback = &m;
            continue;
        }
        if (m.segments.size() != segments.size()) continue;
        std::vector<std::string> args;
        bool ok = true;
        for (size_t i = 0; ok && i < segments.size(); ++i) {
            if (isArgument(m.segments[i])) {
                args.push_back(segments[i]);
            } else {
                ok = m.segments[i] == segments[i];
            }
        }
        if (!ok) continue;
        out.pattern = m.pattern;
        out.arguments = std::move(args);
        return &m;
    }
    if (fallback) out.pattern = fallback->pattern;
    return fallback;
}

std::shared_ptr<ViewController> Navigator::make(const std::string& url, const URLQuery& query,
                                                Mapping*& mapping) {
    URLMatch m;
    m.url = url;
    mapping = match(url, m);
    if (!mapping) {
        ns::Log::warning("ui: no screen for " + url);
        return nullptr;
    }
    if (mapping->shared && mapping->instance) return mapping->instance;
    if (const size_t q = url.find('?'); q != std::string::npos) {
        m.query = parseURLQuery(url.substr(q + 1, url.find('#', q) - q - 1));
    }
    for (const auto& [k, v] : query) m.query[k] = v;
    auto vc = mapping->factory ? mapping->factory(m) : nullptr;
    if (!vc) ns::Log::warning("ui: the screen for " + url + " was not made");
    if (mapping->shared) mapping->instance = vc;
    return vc;
}

std::shared_ptr<ViewController> Navigator::viewControllerForURL(const std::string& url,
                                                                const URLQuery& query) {
    Mapping* mapping = nullptr;
    return make(url, query, mapping);
}

std::shared_ptr<ViewController> Navigator::open(const std::string& url) {
    return open(URLAction{url, {}, false, 0});
}

std::shared_ptr<ViewController> Navigator::open(const URLAction& action) {
    if (auto d = delegate_.lock(); d && !d->shouldOpenURL(*this, action.path)) return nullptr;
    Mapping* mapping = nullptr;
    auto vc = make(action.path, action.query, mapping);
    if (!vc) return nullptr;
    if (auto d = delegate_.lock()) d->willOpenURL(*this, action.path, *vc);
    Opened o{action.path, {}, action.animated, action.transition};
    for (const auto& [k, v] : action.query) o.queryKeys.push_back(k);
    trace_.push_back(std::move(o));
    present(vc, action);
    return vc;
}

void Navigator::present(const std::shared_ptr<ViewController>& vc, const URLAction& action) {
    NavigationController* stack = root_.get();
    if (!stack) {
        if (auto* tab = dynamic_cast<TabBarController*>(rootScreen_.get()))
            stack = dynamic_cast<NavigationController*>(tab->selectedViewController());
    }
    if (!rootScreen_) {
        if (dynamic_cast<NavigationController*>(vc.get()) ||
            dynamic_cast<TabBarController*>(vc.get())) {
            rootScreen_ = vc;
            root_ = std::dynamic_pointer_cast<NavigationController>(vc);
        } else {
            root_ = std::make_shared<NavigationController>(vc);
            rootScreen_ = root_;
        }
        if (window_) window_->setRootViewController(rootScreen_);
        return;
    }
    if (!stack || vc == rootScreen_) return;
    const auto& list = stack->viewControllers();
    if (std::find(list.begin(), list.end(), vc) != list.end()) {
        stack->popToViewController(vc.get(), action.animated);
        return;
    }
    stack->pushViewController(vc, action.animated, action.transition);
}

void Navigator::setWindow(std::shared_ptr<Window> window) {
    window_ = std::move(window);
    if (window_ && rootScreen_) window_->setRootViewController(rootScreen_);
}

ViewController* Navigator::topViewController() const {
    if (root_) return root_->topViewController();
    return rootScreen_.get();
}

ViewController* Navigator::visibleViewController() const {
    ViewController* top = topViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController().get();
    return top;
}

std::vector<std::string> Navigator::openedURLs() const {
    std::vector<std::string> urls;
    for (const auto& o : trace_) urls.push_back(o.url);
    return urls;
}

void Navigator::reset() {
    maps_.clear();
    window_.reset();
    root_.reset();
    rootScreen_.reset();
    delegate_.reset();
    trace_.clear();
}

}  // namespace ui
