#pragma once

// The language side of the Chinese package: word readings, part-of-speech tags and their
// transition probabilities, and the prosody rule library.
#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ttspack/PackTool.h"
#include "tts/jTTS.h"

namespace ttspack {

constexpr int kTagCount = tts::kTagCount;

// Index of a tag (engine form) in the engine's tag list, -1 when it is not in the list.
int engineTagIndex(uint16_t tag);
uint16_t engineTag(int index);
// The segmenter's tags carry finer classes than the engine's list; each maps onto the list.
uint16_t mapSegmenterTag(const std::string& tag);

// A word that ends in one of these characters names a place: a road, street, island, county,
// mountain, district, town, bridge ... (not 道, which ends too many other words: 车行道, 知道)
inline bool isPlaceSuffix(char32_t c) {
    return std::u32string_view(U"路街巷岛县山区镇桥市州城湖江河门村乡港湾寺宫塔庄关岭池").find(c) !=
           std::u32string_view::npos;
}

struct PhraseBook {
    // Simplified word (UTF-8) -> each of its toned readings once (syllable codes).
    std::map<std::string, std::vector<std::vector<int>>> words;
    // Character -> its readings with their share in percent, most usual first.
    std::map<char32_t, std::vector<std::pair<int, int>>> chars;
    // Place names of our own list, and the reading a character takes inside a place name.
    std::set<std::string> places;
    // Every word of our own lists, places too.
    std::set<std::string> ours;
    std::map<char32_t, int> placeChars;
};
// Reads phrase lists of the form "word<TAB>reading[<TAB>weight]" in traditional characters
// (converted to simplified ones with opencc): the toned list first; a toneless list then adds
// the words the toned one lacks, each syllable given the tone of the character's reading that
// spells it. `extra` is a small list of our own ("word<TAB>toned reading") read last, and
// `places` one of place names in the same form, whose single characters give the readings
// they take inside place names.
PhraseBook loadPhraseBook(const std::string& tonedList, const std::string& tonelessList,
                          const std::string& extra, const std::string& places);

using TransitionMatrix = std::array<std::array<float, kTagCount>, kTagCount>;
// Tag-to-tag probabilities from the segmenter's part-of-speech model (a hidden Markov model
// over word-position x tag states): the chance that a word of tag b follows a word of tag a,
// weighed by how often the model sits in each state. Tags the model lacks follow the tag
// frequencies; the documented pairs keep their values.
TransitionMatrix estimateTransitions(const std::string& transitionModel);

struct LexWord {
    std::string text;  // UTF-8
    int length = 0;    // characters
    uint16_t tag = 0;  // engine tag
    double freq = 0;
};
// The prosody rule library, estimated from the dictionary (see the README).
Bytes buildProsodyRules(const std::vector<LexWord>& words, const TransitionMatrix& t,
                        std::string* summary);

}  // namespace ttspack
