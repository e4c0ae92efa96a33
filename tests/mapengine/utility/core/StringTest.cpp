#include "mapengine/utility/core/String.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <stdexcept>

#include "mapengine/utility/collection/Map.h"
#include "mapengine/utility/core/Math.h"
#include "mapengine/utility/core/Number.h"

namespace zedor::core {
namespace {

TEST(StringTest, NullTextIsEmptyAndEqualityComparesBytes) {
    String empty(static_cast<const char*>(nullptr));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.length(), 0);
    EXPECT_TRUE(String("abc").equals(String("abc")));
    EXPECT_FALSE(String("abc").equals(String("abd")));
    EXPECT_FALSE(String("ab").equals(String("abc")));
    EXPECT_FALSE(String("abc").equals(Object()));
    EXPECT_TRUE(String("abc") == String("abc"));
    EXPECT_EQ(String("abc").toString(), "abc");
}

TEST(StringTest, ServesAsAnOrderedKey) {
    collection::Map<String, int> byName;
    byName.put("b", 2);
    byName.put("a", 1);
    EXPECT_EQ(byName.begin()->first, "a");
    EXPECT_EQ(byName.get("b"), 2);
    EXPECT_TRUE(String("a") < String("b"));
}

TEST(StringTest, PrefixSuffixAndCharAt) {
    String text("hello");
    EXPECT_TRUE(text.startsWith(""));
    EXPECT_TRUE(text.endsWith(""));
    EXPECT_TRUE(text.startsWith("he"));
    EXPECT_FALSE(text.startsWith("hello!"));
    EXPECT_TRUE(text.endsWith("llo"));
    EXPECT_EQ(text.charAt(1), 'e');
    EXPECT_THROW(text.charAt(5), std::out_of_range);
    text.charAt(0) = 'j';
    EXPECT_EQ(text, "jello");
}

TEST(StringTest, IndexOfFindsTheNthByteOfASet) {
    String text("a,b,c");
    EXPECT_EQ(text.indexOf(",", 0, 0), 1);
    EXPECT_EQ(text.indexOf(",", 0, 1), 3);
    EXPECT_EQ(text.indexOf(",", 0, 2), -1);
    EXPECT_EQ(String("ayx").indexOf("xy", 0, 0), 1);
    EXPECT_EQ(text.indexOf("", 0, 0), -1);
    EXPECT_EQ(text.lastIndexOf(",", -1, 0), 3);
    EXPECT_EQ(text.lastIndexOf(",", -1, 1), 1);
    EXPECT_EQ(text.lastIndexOf(",", 2, 0), 1);
    EXPECT_EQ(text.lastIndexOf(",", -1, 2), -1);
}

TEST(StringTest, SubstringAndSplit) {
    String hello("hello");
    EXPECT_EQ(hello.substring(1, 3), "el");
    EXPECT_EQ(hello.substring(2, -1), "llo");
    EXPECT_EQ(hello.substring(3, 1), "lo");
    EXPECT_EQ(hello.substring(5, -1), "");
    EXPECT_THROW(hello.substring(6, -1), std::out_of_range);

    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"", {""}},
        {"a,", {"a", ""}},
        {"abc", {"abc"}},
    };
    for (const Case& c : cases) {
        collection::Array<String> pieces = String(c.text).split(",");
        std::vector<std::string> got(pieces.begin(), pieces.end());
        EXPECT_EQ(got, c.pieces) << c.text;
    }
}

TEST(StringTest, ReplaceDoesNotSearchReplacedText) {
    EXPECT_EQ(String("aab").replace("ab", "b"), "ab");
    EXPECT_EQ(String("aaa").replace("a", "aa"), "aaaaaa");
    EXPECT_EQ(String("abc").replace("", "x"), "abc");
}

TEST(StringTest, CaseAndTrim) {
    EXPECT_EQ(String("aBc1").toUpperCase(), "ABC1");
    EXPECT_EQ(String("aBc1").toLowerCase(), "abc1");
    EXPECT_EQ(String(" \tx \n").trim(), "x");
    EXPECT_EQ(String("\xE5\x9C\xB0\xE5\x9B\xBE ").trim(), "\xE5\x9C\xB0\xE5\x9B\xBE");
    EXPECT_EQ(String(" \x01 ").trim(), "");
    std::string raw = "  key: v \r";
    EXPECT_EQ(&VodizIva::trim(raw), &raw);
    EXPECT_EQ(raw, "key: v");
}

TEST(StringTest, StreamsEveryByte) {
    std::string bytes("a\0b", 3);
    std::ostringstream out;
    out << String(bytes);
    EXPECT_EQ(out.str(), bytes);
    std::ostringstream object;
    object << Object();
    EXPECT_EQ(object.str(), "Object_0");
}

TEST(NumberTest, TextForms) {
    EXPECT_EQ(Integer(-5).toString(), "-5");
    EXPECT_EQ(Long(1234567890123LL).toString(), "1234567890123");
    EXPECT_EQ(Float(2.5f).toString(), "2.500000");
    EXPECT_EQ(Double(1.0).toString(), "1.000000");
    EXPECT_EQ(String("a") + 2.5f, "a2.500000");
    EXPECT_EQ(String("n=") + 7, "n=7");
    EXPECT_EQ(String("t") + 12LL, "t12");
    EXPECT_EQ(String("d") + 0.25, "d0.250000");
    EXPECT_EQ(static_cast<long long>(Long(9)), 9);
}

TEST(NumberTest, ParseStopsAtTheFirstByteThatIsNotPartOfTheNumber) {
    EXPECT_EQ(Integer::parse("12abc"), 12);
    EXPECT_EQ(Integer::parse(" 7"), 7);
    EXPECT_EQ(Integer::parse("x"), 0);
    EXPECT_DOUBLE_EQ(Double::parse("2.5e1z"), 25.0);
    EXPECT_TRUE(Double::isNan(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Double::isNan(1.0));
}

TEST(MathTest, Conversions) {
    EXPECT_DOUBLE_EQ(Math::radian(180), Math::PI);
    EXPECT_DOUBLE_EQ(Math::angle(Math::PI), 180);
    EXPECT_DOUBLE_EQ(Math::log(8, 2), 3);
    EXPECT_EQ(Math::abs(-2.5), 2.5);
    EXPECT_EQ(Math::round(2.5), 3);
}

}  // namespace
}  // namespace zedor::core
