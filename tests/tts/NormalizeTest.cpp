// The number readers on their own: cardinal readings and digit-by-digit groupings.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "tts/frontend/normalize/Normalize.h"

using namespace tts;

namespace {

std::string utf8(const CIKUAI& b) {
    std::string gbk;
    for (int i = 0; i < b.nLen; ++i) {
        gbk += static_cast<char>(b.wc[i] & 0xFF);
        if (b.wc[i] >> 8) gbk += static_cast<char>(b.wc[i] >> 8);
    }
    std::string out(gbk.size() * 2 + 4, '\0');
    iconv_t cd = iconv_open("UTF-8", "GBK");
    char* ip = gbk.data();
    char* op = out.data();
    size_t il = gbk.size(), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

std::string joined(const CIKUAIARRAY& blocks) {
    std::string s;
    for (const CIKUAI& b : blocks) s += (s.empty() ? "" : " ") + utf8(b);
    return s;
}

WText ascii(const std::string& s) {
    return WText(s.begin(), s.end());
}

TEST(NumberReaders, CardinalReadings) {
    struct Case {
        const char* digits;
        int reading;
        const char* expected;
    } cases[] = {
        {"0", 2, "零"},
        {"10", 2, "十"},
        {"15", 2, "十五"},
        {"110", 2, "一百 一十"},
        {"1001", 2, "一千 零 一"},
        {"100000000", 2, "一亿"},
        // zeros inside the group after 亿 are spoken
        {"100010000", 2, "一亿 零 一万"},
        {"150000", 2, "十五万"},
        {"2", 2, "两"},
        {"2.5", 2, "二点 五"},
        {"22", 2, "二十二"},
        {"2000", 2, "两千"},
        {"200000", 2, "二十万"},
        {"05", 12, "零五"},
        // the minutes of 22:02 and the year 02年: a 2 after a spoken 零 is no count
        {"02", 12, "零二"},
        {"005", 12, "五"},
        {"2", 13, "两"},
        {"3.1415", 2, "三点 一四 一五"},
        {"1234567890123", 2, "一二 三四 五六 七八 九零 一二 三"},
    };
    for (const Case& c : cases) {
        CIKUAIARRAY out;
        ConvertNumStr(ascii(c.digits), c.reading, out);
        EXPECT_EQ(joined(out), c.expected) << c.digits;
    }
    CIKUAIARRAY longOne;
    ConvertNumStr(ascii("1234567890123"), 2, longOne);
    EXPECT_EQ(longOne[0].wKuaiFlag, 0x80);
}

TEST(NumberReaders, DigitByDigitGroupings) {
    struct Case {
        const char* digits;
        int type, reading;
        const char* expected;
    } cases[] = {
        {"1", 0, 1, "一"},
        {"110", 0, 1, "幺幺零"},
        {"12345678", 0, 1, "幺二三四 五六七八"},
        {"13912345678", 0, 1, "幺三九 幺二三四 五六七八"},
        {"110101199001011234", 6, 1, "幺幺零 幺零幺 幺九九零 零幺零幺 幺二三四"},
        {"110101900101123", 6, 1, "幺幺零 幺零幺 九零 零幺零幺 幺二三"},
        {"2008", 0, 11, "二零 零八"},
        {"010123456789", 0, 1, "零幺零幺 二三四五 六七八九"},
    };
    for (const Case& c : cases) {
        CIKUAIARRAY out;
        ConvertTelStr(c.type, ascii(c.digits), c.reading, out);
        EXPECT_EQ(joined(out), c.expected) << c.digits;
        EXPECT_EQ(out[0].wKuaiFlag, c.reading == 11 ? 0x80 : 0xC0) << c.digits;
    }
}

TEST(NumberReaders, PunctuationCodes) {
    EXPECT_EQ(GetPunctCode(','), 4300);
    EXPECT_EQ(GetPunctCode(GbkChar("。")), 4302);
    EXPECT_EQ(GetPunctCode(GbkChar("、")), 4320);
    EXPECT_EQ(GetPunctCode(GbkChar("《")), 4322);
    EXPECT_EQ(GetPunctCode('('), 4325);
    EXPECT_EQ(GetPunctCode('%'), 4399);
}

}  // namespace
