#include "platform/ns/Text.h"

#include <gtest/gtest.h>

#include "platform/ns/Digest.h"

namespace {

using namespace ns;

TEST(TextTest, ConvertsBetweenUtf8AndTheChineseCharsets) {
    auto gbk = text::convert("北京", "UTF-8", "GBK");
    ASSERT_TRUE(gbk.ok());
    EXPECT_EQ(gbk.bytes, "\xB1\xB1\xBE\xA9");
    auto back = text::convert(gbk.bytes, "GB18030", "UTF-8");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.bytes, "北京");
    // GB18030 reaches what GBK cannot: four-byte sequences.
    auto emoji = text::convert("\xF0\x9F\x98\x80", "UTF-8", "GB18030");
    ASSERT_TRUE(emoji.ok());
    EXPECT_EQ(emoji.bytes.size(), 4u);
}

TEST(TextTest, UnknownCharsetsAndBrokenBytesAreErrors) {
    struct Case {
        const char* bytes;
        const char* from;
        const char* to;
        int64_t code;
    } cases[] = {
        {"abc", "NO-SUCH-CHARSET", "UTF-8", text::kUnknownCharset},
        {"abc", "UTF-8", "NO-SUCH-CHARSET", text::kUnknownCharset},
        {"\xB1", "GBK", "UTF-8", text::kBrokenEncoding},              // cut in half
        {"\xFF\xFF", "GBK", "UTF-8", text::kBrokenEncoding},          // not GBK
        {"\xE5\x8C", "UTF-8", "GBK", text::kBrokenEncoding},          // truncated UTF-8
        {"\xF0\x9F\x98\x80", "UTF-8", "GBK", text::kBrokenEncoding},  // not in GBK
    };
    for (const auto& c : cases) {
        auto out = text::convert(c.bytes, c.from, c.to);
        ASSERT_FALSE(out.ok()) << c.from << "->" << c.to;
        EXPECT_EQ(out.error->domain, text::kErrorDomain);
        EXPECT_EQ(out.error->code, c.code) << c.from << "->" << c.to;
    }
    EXPECT_FALSE(text::percentEscape("北京", "NO-SUCH-CHARSET").ok());
}

TEST(TextTest, PercentEscapesInTheChosenCharset) {
    EXPECT_EQ(text::percentEscape("北京 A-z_.~/&=", "GBK").bytes, "%B1%B1%BE%A9%20A-z_.~%2F%26%3D");
    EXPECT_EQ(text::percentEscape("北京 1", "UTF-8", true).bytes, "%E5%8C%97%E4%BA%AC+1");
    EXPECT_EQ(text::percentUnescape("%B1%B1%BE%A9+1%", "GBK").bytes, "北京 1%");
}

TEST(TextTest, CountsAndReplacesInUtf16Units) {
    const std::string s = "a北\xF0\x9F\x98\x80z";  // a, 北, one emoji (a surrogate pair), z
    EXPECT_EQ(text::utf16Length(s), 5u);
    EXPECT_EQ(text::utf16Replace(s, 1, 1, "南").value(), "a南\xF0\x9F\x98\x80z");
    EXPECT_EQ(text::utf16Replace(s, 2, 2, "").value(), "a北z");
    EXPECT_EQ(text::utf16Replace(s, 5, 0, "!").value(), s + "!");
    EXPECT_FALSE(text::utf16Replace(s, 3, 1, "x"));  // inside the pair
    EXPECT_FALSE(text::utf16Replace(s, 4, 2, "x"));  // past the end
}

TEST(TextTest, TrimScanMatchAndEmoji) {
    EXPECT_EQ(text::trim(" \t\xE3\x80\x80北京 站\n"), "北京 站");
    EXPECT_EQ(text::scanDouble("  12.5km").value(), 12.5);
    EXPECT_FALSE(text::scanDouble("km12"));
    EXPECT_EQ(text::scanInteger("-42 m").value(), -42);
    EXPECT_TRUE(text::fullMatch("13800138000", "1[0-9]{10}"));
    EXPECT_FALSE(text::fullMatch("138001380001", "1[0-9]{10}"));
    EXPECT_FALSE(text::fullMatch("x", "([unclosed"));
    EXPECT_TRUE(text::containsEmoji("好\xF0\x9F\x98\x80"));
    EXPECT_TRUE(text::containsEmoji("\xE2\x9D\xA4"));  // heavy black heart
    EXPECT_FALSE(text::containsEmoji("北京西站，Beijing 123"));
}

TEST(DigestTest, KnownVectors) {
    EXPECT_EQ(digest::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(digest::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(digest::fnv1a32(""), 2166136261u);
    EXPECT_EQ(digest::fnv1a32("a"), 0xe40c292cu);
    EXPECT_EQ(digest::fnv1a32("foobar"), 0xbf9cf968u);

    auto cipher = digest::aes128Encrypt("hello", "0123456789abcdef");
    ASSERT_TRUE(cipher);
    EXPECT_EQ(digest::base64Encode(*cipher), "Z0x+8454yr2c7JwSWCOmOQ==");
    EXPECT_EQ(digest::aes128Decrypt(*cipher, "0123456789abcdef").value(), "hello");
    EXPECT_FALSE(digest::aes128Decrypt(*cipher, "another key 1234"));  // padding check fails
}

TEST(DigestTest, Base64RoundTripsAndRejectsGarbage) {
    const char* cases[][2] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xFF\x00\x01", "/wAB"}};
    for (const auto& c : cases) {
        const std::string raw(c[0], c[0][0] == '\xFF' ? 3 : strlen(c[0]));
        EXPECT_EQ(digest::base64Encode(raw), c[1]);
        EXPECT_EQ(digest::base64Decode(c[1]).value(), raw);
    }
    EXPECT_EQ(digest::base64Decode("Zm9v\nYmFy").value(), "foobar");
    EXPECT_FALSE(digest::base64Decode("Zm9"));
    EXPECT_FALSE(digest::base64Decode("Zm9*"));
}

TEST(DigestTest, UuidShapeAndSeededRandom) {
    EXPECT_TRUE(
        text::fullMatch(digest::uuidString(),
                        "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"));
    EXPECT_NE(digest::uuidString(), digest::uuidString());
    digest::Random::seed(7);
    const uint32_t a = digest::Random::uniform(1000);
    const double u = digest::Random::unit();
    digest::Random::seed(7);
    EXPECT_EQ(digest::Random::uniform(1000), a);
    EXPECT_EQ(digest::Random::unit(), u);
    EXPECT_EQ(digest::Random::uniform(0), 0u);
}

}  // namespace

// What a store at rest may hold as text: well-formed UTF-8 only.
TEST(TextTest, TellsWellFormedUtf8) {
    const struct {
        std::string bytes;
        bool utf8;
    } kCases[] = {
        {"", true},
        {"plain", true},
        {"北京 €", true},
        {"\xf0\x9f\x98\x80", true},  // beyond the basic plane
        {"\xc3"
         "a",
         false},                      // a lead byte without its continuation
        {"\xe5\x8c", false},          // cut short at the end
        {"\x80", false},              // a stray continuation byte
        {"\xc0\xaf", false},          // overlong
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
        {"\xff", false},
    };
    for (const auto& c : kCases) EXPECT_EQ(ns::text::isUtf8(c.bytes), c.utf8) << c.bytes;
}
