#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Model/FeaturePoints.h"

// Reading the result models' fields out of replies: numbers and texts stand for each other,
// and whatever is missing reads as empty or zero.
namespace replyvalue {

// The member's text (a number written plainly); empty for anything else.
std::string text(const Json::Value& dict, const char* key);
int64_t integer(const Json::Value& dict, const char* key);
double real(const Json::Value& dict, const char* key);
bool flag(const Json::Value& dict, const char* key);

// Leading numbers of a text, as the servers' list texts are read: blanks skipped, then the
// longest number; 0 when there is none.
int64_t intOf(std::string_view text);
double doubleOf(std::string_view text);

std::vector<std::string_view> split(std::string_view text, char at);
// The pieces point into the text: a temporary would leave them dangling.
std::vector<std::string_view> split(std::string&& text, char at) = delete;

// One object taken as a list of one; a list as it is; anything else as no elements.
std::vector<const Json::Value*> elements(const Json::Value& v);

// Geometry from an object with "levels", "type" and "txt"; a missing text stays missing.
std::shared_ptr<FeaturePoints> featurePoints(const Json::Value& object);

}  // namespace replyvalue
