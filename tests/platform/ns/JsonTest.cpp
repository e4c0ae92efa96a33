#include <gtest/gtest.h>

#include <vector>

#include "platform/ns/Json.h"

namespace {

Json::Value parsed(const char* text) {
    auto v = ns::json::parse(text);
    EXPECT_TRUE(v) << text;
    return v.value_or(Json::Value());
}

// Every shape a member may take in place of an object, and a parent of every shape: none may
// throw, and each reads as absent.
TEST(JsonAccessors, AValueOfTheWrongShapeIsAbsentNeverAnException) {
    std::vector<Json::Value> replies;
    for (const char* reply :
         {R"({"ret":0,"response":"x"})", R"({"ret":0,"response":[1]})", R"({"ret":0,"response":5})",
          R"({"ret":0,"response":true})", R"({"ret":0,"response":null})", R"({"ret":0})",
          R"({"ret":0,"response":1e300})", "[1]"})
        replies.push_back(parsed(reply));
    // A document read leniently may be a bare value too.
    for (const Json::Value& bare : {Json::Value("response"), Json::Value(5), Json::Value()})
        replies.push_back(bare);
    for (const Json::Value& v : replies) {
        SCOPED_TRACE(ns::json::compact(v));
        EXPECT_EQ(ns::json::object(v, "response"), nullptr);
        EXPECT_EQ(ns::json::object(v, {"response", "notifies"}), nullptr);
        EXPECT_TRUE(ns::json::member(ns::json::member(v, "response"), "notifies").isNull());
        EXPECT_EQ(ns::json::array(ns::json::member(v, "response"), "notifies"), nullptr);
        EXPECT_FALSE(ns::json::string(ns::json::member(v, "response"), "message"));
    }
}

TEST(JsonAccessors, ReadsObjectsArraysAndTextsOfTheRightShape) {
    const Json::Value v =
        parsed(R"({"response":{"notifies":[{"message":"好"}],"dataCollect":{"userLog":{"a":1}},)"
               R"("name":"a\u0000b","list":{"0":1}}})");
    const Json::Value* response = ns::json::object(v, "response");
    ASSERT_NE(response, nullptr);
    const Json::Value* notifies = ns::json::array(*response, "notifies");
    ASSERT_NE(notifies, nullptr);
    EXPECT_EQ(ns::json::string((*notifies)[0], "message"), "好");
    EXPECT_EQ(ns::json::string(*response, "name"), std::string("a\0b", 3));
    EXPECT_EQ(ns::json::array(*response, "list"), nullptr);  // an object is not a list
    EXPECT_EQ(ns::json::string(*response, "notifies"), std::nullopt);
    const Json::Value* userLog = ns::json::object(v, {"response", "dataCollect", "userLog"});
    ASSERT_NE(userLog, nullptr);
    EXPECT_EQ(userLog->size(), 1u);
}

TEST(JsonAccessors, ADecimalIsAFiniteNumberWithinItsRange) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"[480]", 480},
        {"[0.5]", 0.5},
        {"[1e300]", std::nullopt},
        {"[-1]", std::nullopt},
        {"[\"480\"]", std::nullopt},
        {"[true]", std::nullopt},
        {"[NaN]", std::nullopt},
        {"[Infinity]", std::nullopt},
        {"[{}]", std::nullopt},
        {"[18446744073709551615]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ns::json::number(parsed(c.text)[0], 0, 1e5), c.expected);
    }
}

}  // namespace
