#pragma once

#include <cstdint>

// The tagger's 50 part-of-speech tags, their frequencies and the transitions its model is known
// to hold: one table for the engine and for the package tool that estimates the rest.
namespace tts {

inline constexpr int kTagCount = 50;

// A tag's code: its first letter in the low byte, its second (if any) in the high byte.
constexpr uint16_t tagCode(char a, char b = 0) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8));
}

inline constexpr uint16_t kTagList[kTagCount] = {1,
                                                 4,
                                                 tagCode('a'),
                                                 tagCode('a', 'd'),
                                                 tagCode('a', 'g'),
                                                 tagCode('a', 'n'),
                                                 tagCode('b'),
                                                 tagCode('b', 'g'),
                                                 tagCode('c'),
                                                 tagCode('d'),
                                                 tagCode('d', 'g'),
                                                 tagCode('e'),
                                                 tagCode('f'),
                                                 tagCode('h'),
                                                 tagCode('i'),
                                                 tagCode('j'),
                                                 tagCode('k'),
                                                 tagCode('l'),
                                                 tagCode('m'),
                                                 tagCode('m', 'g'),
                                                 tagCode('n'),
                                                 tagCode('n', 'g'),
                                                 tagCode('n', 'r'),
                                                 tagCode('n', 's'),
                                                 tagCode('n', 't'),
                                                 tagCode('n', 'x'),
                                                 tagCode('n', 'z'),
                                                 tagCode('o'),
                                                 tagCode('p'),
                                                 tagCode('q'),
                                                 tagCode('r'),
                                                 tagCode('r', 'g'),
                                                 tagCode('s'),
                                                 tagCode('t'),
                                                 tagCode('t', 'g'),
                                                 tagCode('u'),
                                                 tagCode('u', 'd'),
                                                 tagCode('u', 'g'),
                                                 tagCode('u', 'j'),
                                                 tagCode('u', 'l'),
                                                 tagCode('u', 'v'),
                                                 tagCode('u', 'z'),
                                                 tagCode('v'),
                                                 tagCode('v', 'd'),
                                                 tagCode('v', 'g'),
                                                 tagCode('v', 'n'),
                                                 tagCode('w'),
                                                 tagCode('y'),
                                                 tagCode('y', 'g'),
                                                 tagCode('z')};

inline constexpr int32_t kTagFrequency[kTagCount] = {
    329805,  0,     221643,  40865,  2009,  18570,  56360,   13,    168549, 318536,
    533,     176,   111332,  270,    31543, 74649,  5674,    36437, 268193, 52,
    1541698, 30270, 121667,  177695, 24261, 2967,   24186,   388,   269234, 156762,
    215285,  59,    23659,   127551, 2741,  32800,  4168,    3270,  358101, 67650,
    13762,   9915,  1192814, 5062,   10987, 303606, 1103414, 11807, 4,      7218};

struct KnownTransition {
    uint16_t prev, cur;
    float p;
};
inline constexpr KnownTransition kKnownTransitions[] = {
    {tagCode('n'), tagCode('v'), 0.150149f}, {tagCode('v'), tagCode('n'), 0.18327f},
    {tagCode('a'), tagCode('n'), 0.283372f}, {tagCode('m'), tagCode('q'), 0.472296f},
    {tagCode('r'), tagCode('v'), 0.225254f}, {tagCode('p'), tagCode('n'), 0.265657f}};

}  // namespace tts
