#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ns {

// Formats and parses wall times (seconds since 1970) in the process's time zone with
// patterns of y M d H h m s S a and 'quoted literals': "yyyy-MM-dd", "HH:mm",
// "yyyy-MM-dd HH:mm:ss.SSS", "yyyyy-MM-dd'T'HH:mm:ss'Z'" ("yyyyy" pads the year to five
// digits). "a" is 上午 or 下午, as the zh-CN locale writes it.
class DateFormatter {
  public:
    explicit DateFormatter(std::string pattern);
    // The fixed zh-CN short styles.
    static DateFormatter shortDate();  // "yy-M-d"
    static DateFormatter shortTime();  // "ah:mm"

    std::string format(double seconds) const;
    // Nothing when the text does not follow the pattern exactly.
    std::optional<double> parse(const std::string& text) const;
    const std::string& pattern() const { return pattern_; }

  private:
    struct Field {
        char letter;  // 0 for a literal
        int count;
        std::string literal;
    };
    std::string pattern_;
    std::vector<Field> fields_;
};

// The Gregorian calendar in the process's time zone.
struct DateComponents {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int weekday = 0;  // Sunday = 1
};

class Calendar {
  public:
    static DateComponents components(double seconds);
    static double date(const DateComponents& c);  // from year..second; weekday is ignored
    // Calendar days from the day of `from` to the day of `to` (midnights between them).
    static int daysBetween(double from, double to);
    static double addingDays(double seconds, int days);
    static double startOfDay(double seconds);
};

}  // namespace ns
