#pragma once

#include <string>

#include "app/Kit/ZVBaseViewController.h"
#include "platform/ui/Navigator.h"

// A screen whose subsystem is not built yet: the usual bar with the screen's caption, and a
// line saying the screen comes later. The stand-in screens derive from it so that every URL
// of the map opens something a person can recognise.
class ZVPlaceholderViewController : public ZVBaseViewController {
  public:
    static constexpr const char* kNotBuiltText = "此页面尚未完成";

    explicit ZVPlaceholderViewController(std::string screenName, std::string caption = {});

    // The class name of the screen this one stands in for.
    const std::string& screenName() const { return screenName_; }

    void viewDidLoad() override;
    void navigationBack() override;

  private:
    std::string screenName_;
};

// A stand-in for a screen created from its URL and query: it keeps both.
class ZVUrlPlaceholderViewController : public ZVPlaceholderViewController {
  public:
    ZVUrlPlaceholderViewController(std::string screenName, std::string caption, std::string url,
                                   ui::URLQuery query)
        : ZVPlaceholderViewController(std::move(screenName), std::move(caption)),
          url_(std::move(url)),
          query_(std::move(query)) {}
    const std::string& url() const { return url_; }
    const ui::URLQuery& query() const { return query_; }

  private:
    std::string url_;
    ui::URLQuery query_;
};

#define ZV_URL_PLACEHOLDER(Name, Caption)                                   \
    class Name : public ZVUrlPlaceholderViewController {                    \
      public:                                                               \
        Name(const std::string& url, const ui::URLQuery& query)             \
            : ZVUrlPlaceholderViewController(#Name, Caption, url, query) {} \
    }
