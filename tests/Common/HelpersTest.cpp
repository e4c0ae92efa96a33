// Escaping, digests, byte forms, collections, dates and the JSON text writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Common/Util/QMCollectionExtensions.h"
#include "Common/Util/QMDataExtensions.h"
#include "Common/Util/QMDateExtensions.h"
#include "Common/Util/QMStringExtensions.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Sandbox.h"

TEST(EscapeTest, ServerEscapingAndItsInverse) {
    const std::pair<const char*, const char*> cases[] = {
        {"a b", "a%20b"},           {"\n", "%0a"},         {"é", "%e9"},
        {"中", "%u4e2d"},           {"α", "%u03b1"},       {"", ""},
        {"A-z.9_", "A%2dz%2e9%5f"}, {"😀", "%ud83d%ude00"},
    };
    for (const auto& [plain, escaped] : cases) {
        EXPECT_EQ(escape(plain), escaped) << plain;
        EXPECT_EQ(stringByReplacingVodizIvaEscape(escaped), plain) << escaped;
    }
    // A "%" too close to the end to hold its digits stays as written; nothing is read past it.
    EXPECT_EQ(stringByReplacingVodizIvaEscape("ab%4"), "ab%4");
    EXPECT_EQ(stringByReplacingVodizIvaEscape("%u4e"), "%u4e");
    EXPECT_EQ(stringByReplacingVodizIvaEscape("%41%zz"), std::string("A") + '\0');

    EXPECT_EQ(stringByEscapingFullURLUsingEncoding("a b/[x]~?&=中"),
              "a%20b%2F[x]%7E%3F%26%3D%E4%B8%AD");
    EXPECT_EQ(stringByUnescapingFullURLUsingEncoding("a%20b%2F%5Bx%5D%E4%B8%AD"), "a b/%5Bx%5D中");
    EXPECT_EQ(stringByAddingPercentEscapesUsingEncoding("/p?k=北 京&b=1,2"),
              "/p?k=%E5%8C%97%20%E4%BA%AC&b=1,2");
}

TEST(DigestTest, Md5AesAndRotation) {
    EXPECT_EQ(stringByGeneratingMD5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(stringByGeneratingMD5HashUsingUpperCase("abc", true),
              "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(stringByReplacingMD5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");

    const std::string plain = "路况日志 payload";
    auto sealed = AES256EncryptWithKey(plain, "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size() % 16, 0u);
    EXPECT_EQ(AES256DecryptWithKey(*sealed, "0123456789abcdef0123456789abcdef"), plain);
    auto wrong = AES256DecryptWithKey(*sealed, "another key");
    EXPECT_TRUE(!wrong || *wrong != plain);
    auto text = stringAES256EncryptWithKey(plain, "short");
    ASSERT_TRUE(text);
    EXPECT_EQ(stringAES256DecryptWithKey(*text, "short"), plain) << "short keys pad with zeros";
    EXPECT_EQ(AES128DecryptWithKey(*AES128EncryptWithKey(plain, "k"), "k"), plain);

    EXPECT_EQ(encodeData("\x81"), "\x0c");
    EXPECT_EQ(decodeData("\x0c"), "\x81");
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    EXPECT_EQ(decodeData(encodeData(all)), all);
    EXPECT_EQ(ringShiftLeftWithBitsCount(all, 0), all);
    EXPECT_EQ(ringShiftRightWithBitsCount(all, 8), all);
}

TEST(DigestTest, HexAndBase64Forms) {
    EXPECT_EQ(hexString(std::string("\x0a\xff", 2)), "0AFF");
    // Lower-case digits are digits too.
    EXPECT_EQ(dataWithHexString("0aff"), std::string("\x0a\xff", 2));
    EXPECT_EQ(dataWithHexString("0AFF"), std::string("\x0a\xff", 2));
    EXPECT_FALSE(dataWithHexString("ABC"));
    EXPECT_FALSE(dataWithHexString(""));
    EXPECT_EQ(dataWithHexString("zz"), std::string(1, '\0'));

    EXPECT_EQ(dataWithBase64EncodedString("QUJD\nREVG"), "ABCDEF");
    EXPECT_EQ(dataWithBase64EncodedString("QQ"), "");
    EXPECT_EQ(dataWithBase64EncodedString("QQ=="), "A");
    EXPECT_EQ(dataWithBase64EncodedString("QUI=trailing"), "AB");
    EXPECT_EQ(dataWithBase64EncodedString("Q*U*J*D"), "ABC");
    EXPECT_EQ(base64EncodingWithLineLength("abcdefghijkl", 4), "YWJj\nZGVm\nZ2hp\namts\n");
    EXPECT_EQ(base64EncodingWithLineLength("abcdefghijkl", 6), "YWJjZGVm\nZ2hpamts\n");
    EXPECT_EQ(base64Encoding("A"), "QQ==");

    const char magic[] = {'P', 'K'};
    EXPECT_TRUE(hasPrefixBytes("PK..", magic, 2));
    EXPECT_FALSE(hasPrefixBytes("P", magic, 2));
    EXPECT_FALSE(hasSuffixBytes("..PK", nullptr, 2));
    EXPECT_TRUE(hasSuffixBytes("..PK", magic, 2));
}

TEST(CollectionTest, TextsSizesAndDictionaries) {
    const std::pair<int32_t, const char*> sizes[] = {
        {1536, "1.5K"}, {1048576, "1.0M"}, {512, "512.0B"}, {0, "0"}, {-5, "0"}};
    for (const auto& [n, text] : sizes) EXPECT_EQ(QMSizeToString(n), text) << n;

    EXPECT_TRUE(isPureInt("42"));
    EXPECT_FALSE(isPureInt("4.2"));
    EXPECT_FALSE(isPureInt("42路"));
    EXPECT_TRUE(isPureFloat("4.2"));
    EXPECT_FALSE(isPureFloat(""));

    EXPECT_EQ(stringByJoinWithDelimiter({"a"}, ","), "a");
    EXPECT_EQ(stringByJoinWithDelimiter({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_FALSE(stringByJoinWithDelimiter({}, ","));

    Json::Value d(Json::objectValue);
    setObjectIfNotNil(d, std::nullopt, std::string("k"));
    setObjectIfNotNil(d, Json::Value(1), std::nullopt);
    EXPECT_TRUE(d.empty());
    d["one"] = 1;
    d["null"] = Json::Value();
    d["list"].append(1);
    EXPECT_FALSE(objectForKeyWithNilForNull(d, "null"));
    EXPECT_EQ(arrayForKey(d, "one")->size(), 1u) << "a single object reads as a list of one";
    EXPECT_EQ(*arrayForKey(d, "list"), d["list"]);
    EXPECT_FALSE(arrayForKey(d, "missing"));

    std::vector<int> sorted = {1, 3, 5, 7};
    std::function<int(const int&, const int&)> cmp = [](const int& a, const int& b) {
        return a < b ? -1 : a > b ? 1 : 0;
    };
    EXPECT_EQ(binarySearchObject(sorted, 5, cmp), 2u);
    EXPECT_EQ(binarySearchObject(sorted, 4, cmp), kNotFound);
    std::function<int(const int&, const int&)> bad = [](const int&, const int&) { return 2; };
    EXPECT_THROW(binarySearchObject(sorted, 4, bad), ns::Exception);
    moveObjectFromIndex(sorted, 0, 3);
    EXPECT_EQ(sorted, (std::vector<int>{3, 5, 7, 1}));
}

TEST(JsonTextTest, WriterOutputParsesBackToTheSameValue) {
    Json::Value v(Json::objectValue);
    v["text"] = std::string("quote \" back\\slash tab\t nul") + '\0' + " bell\x07 line\n 中文";
    v["list"].append("a");
    v["list"].append(1);  // numbers have no text form here and are left out
    v["key \"quoted\""] = "x";
    const auto text = jsonStringWithObject(v);
    ASSERT_TRUE(text);
    auto back = ns::json::parse(*text);
    ASSERT_TRUE(back) << *text;
    EXPECT_EQ((*back)["text"], v["text"]);
    EXPECT_EQ((*back)["list"].size(), 1u);
    EXPECT_EQ((*back)["key \"quoted\""].asString(), "x");
    EXPECT_FALSE(jsonStringWithObject(Json::Value(3)));
    EXPECT_EQ(jsonStringWithString("a\nb"), "\"a\\nb\"");
}

TEST(DateTextTest, FormatsAndWeekNames) {
    platform::test::Sandbox sandbox;
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    ns::ManualClock::install();  // 2013-06-01 08:00:00 in Beijing, a Saturday
    const double now = ns::Clock::now();
    EXPECT_EQ(dateToString(now), "2013-06-01 08:00:00");
    EXPECT_EQ(dateYear(), 2013);
    EXPECT_EQ(dateMonth(), 6);
    EXPECT_EQ(dateDay(), 1);
    EXPECT_EQ(toDateWithFormat("2013-06-01 08:00:00", "yyyy-MM-dd HH:mm:ss"), now);
    EXPECT_FALSE(toDateWithFormat("June", "yyyy-MM-dd"));
    const ns::DateComponents c = ns::Calendar::components(now);
    EXPECT_EQ(zuvoStyleDate(c), "06/01");
    EXPECT_EQ(zuvoStypeWeek(c), "星期六");
    ns::DateComponents odd;
    odd.weekday = 9;
    EXPECT_EQ(zuvoStypeWeek(odd), "星期一");
}

TEST(FileTextTest, EmojiListBackupMarkAndAppending) {
    platform::test::Sandbox sandbox;
    EXPECT_EQ(decodeUtf8CharString("E4B8AD"), "中");
    EXPECT_FALSE(decodeUtf8CharString("E4B"));
    EXPECT_EQ(toUtf8CharString("中a"), "E4B8AD61");
    ASSERT_TRUE(emojiDemotionArray());
    EXPECT_EQ(stringByEliminateEmoji("到家了😀😀好"), "到家了好");
    // The bundle's list names emoji of every kind, but leaves text alone.
    const std::pair<const char*, const char*> names[] = {
        {"☀️公司✈", "公司"},
        {"👍🏽家", "家"},
        {"🇨🇳中关村", "中关村"},
        {"©️1号楼#3", "1号楼#3"},
        {"老地方🚗🅿️", "老地方"},
        {"Café 24h", "Café 24h"},
    };
    for (const auto& [given, kept] : names) EXPECT_EQ(stringByEliminateEmoji(given), kept) << given;

    const std::string path = ns::paths::documents() + "/log.txt";
    EXPECT_FALSE(fileDisableMobileBackup(path)) << "no file, nothing to mark";
    EXPECT_TRUE(appendToFile("一", path));
    EXPECT_TRUE(appendToFile("二", path));
    EXPECT_EQ(ns::files::readAll(path), "一二");
}
