#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"

namespace ui {

// Extra values a caller hands to the screen it opens (models, flags, texts).
using URLQuery = std::map<std::string, std::any>;

// A URL to open, with what goes with it.
struct URLAction {
    std::string path;
    URLQuery query;
    bool animated = false;
    // A view transition option (kTransitionCurlUp, kTransitionCurlDown, ...) in place of
    // the push's slide; 0 slides.
    unsigned transition = 0;
};

// What a factory receives: the URL, the values of the pattern's "(name)" segments in order
// (read as the type the screen wants), and the query: the action's, plus the URL's own
// "?key=value" pairs as texts.
struct URLMatch {
    std::string url;
    std::string pattern;
    std::vector<std::string> arguments;
    URLQuery query;

    std::string text(size_t i) const { return i < arguments.size() ? arguments[i] : ""; }
    // The leading integer of the segment (0 when there is none), as the platform reads one.
    int64_t integer(size_t i) const;
    double number(size_t i) const;
    // Yes for a segment starting with y, Y, t, T or a digit 1-9 (after zeros and a sign).
    bool flag(size_t i) const;
};

class Navigator;

class NavigatorDelegate {
  public:
    virtual ~NavigatorDelegate() = default;
    virtual bool shouldOpenURL(Navigator&, const std::string& /*url*/) { return true; }
    // The controller is made and about to be shown.
    virtual void willOpenURL(Navigator&, const std::string& /*url*/, ViewController&) {}
};

// Opens screens by URL. Patterns ("Zuvo://city/(update)") map to factories; the first pattern
// registered that matches wins, and "*" takes whatever matches nothing else. The first screen
// opened becomes the root of the navigator's navigation stack (the window's root controller);
// later ones are pushed on it, and a shared screen already on the stack is popped back to.
// Main thread only.
class Navigator {
  public:
    using Factory = std::function<std::shared_ptr<ViewController>(const URLMatch&)>;
    struct Opened {
        std::string url;
        std::vector<std::string> queryKeys;  // sorted
        bool animated = false;
        unsigned transition = 0;
    };

    static Navigator& shared();

    void map(const std::string& pattern, Factory factory, bool shared = false);
    void removeAllMaps();

    std::shared_ptr<ViewController> open(const std::string& url);
    std::shared_ptr<ViewController> open(const URLAction& action);
    // The controller for the URL without showing it (a shared one is made once).
    std::shared_ptr<ViewController> viewControllerForURL(const std::string& url,
                                                         const URLQuery& query = {});

    void setWindow(std::shared_ptr<Window> window);
    Window* window() const { return window_.get(); }
    // The stack screens are pushed on; made with the window's first screen.
    NavigationController* rootViewController() const { return root_.get(); }
    ViewController* topViewController() const;
    ViewController* visibleViewController() const;
    void setDelegate(std::weak_ptr<NavigatorDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<NavigatorDelegate> delegate() const { return delegate_.lock(); }

    // Every URL opened, in order (refused and unmatched ones are not).
    const std::vector<Opened>& trace() const { return trace_; }
    std::vector<std::string> openedURLs() const;

    // Forgets maps, screens, the window and the trace (a fresh process in tests).
    void reset();

  private:
    struct Mapping {
        std::string pattern;
        std::vector<std::string> segments;  // scheme first, "(…)" for an argument
        Factory factory;
        bool shared;
        std::shared_ptr<ViewController> instance;
    };
    Mapping* match(const std::string& url, URLMatch& out);
    std::shared_ptr<ViewController> make(const std::string& url, const URLQuery& query,
                                         Mapping*& mapping);
    void present(const std::shared_ptr<ViewController>& vc, const URLAction& action);

    std::vector<Mapping> maps_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<NavigationController> root_;
    std::shared_ptr<ViewController> rootScreen_;
    std::weak_ptr<NavigatorDelegate> delegate_;
    std::vector<Opened> trace_;
};

// The URL split as patterns are: scheme (lower case) and the path segments after "://",
// without the "?query" and "#fragment"; empty segments are dropped.
std::vector<std::string> urlSegments(const std::string& url);
// "a=1&b=%E5%8C%97" as texts, percent-escapes undone.
URLQuery parseURLQuery(const std::string& query);

}  // namespace ui
