// The English front end: tokens are expanded into words (numbers, ordinals, dates, times,
// units, roman numerals, spelled letters), each word gets its phones from the built-in list,
// the lexicon or the letter-to-sound trees, and the phones are returned with word starts and
// stress marks.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <sstream>

#include "tts/Engine.h"
#include "tts/english/EnglishFrontEnd.h"
#include "tts/text/TextUtil.h"

namespace tts {

namespace {

constexpr uint32_t kMagic = 0x44484546;

const char* const kInternalPhones[59] = {
    "sil", "ax",  "ey1", "t",  "r",  "ih1", "p",   "l",  "aa1", "b",   "er",  "g",
    "k",   "n",   "s",   "eh", "th", "m",   "ao1", "aa", "d",   "eh1", "v",   "iy1",
    "ae1", "ow1", "iy",  "ow", "ey", "uw",  "z",   "ih", "ng",  "sh",  "ae",  "ah1",
    "ao",  "f",   "hh",  "ay", "jh", "y",   "ch",  "zh", "er1", "uh1", "dh",  "w",
    "aw1", "oy1", "oy",  "uh", "aw", "ar",  "ar1", "ah", "uw1", "ay1", "sil1"};

struct Addendum {
    const char* entry;  // tag letter and word
    const char* phones;
};
const Addendum kAddenda[] = {{"p,", ""},
                             {"p.", ""},
                             {"p(", "sil1"},
                             {"p)", "sil1"},
                             {"p[", "sil1"},
                             {"p]", "sil1"},
                             {"p{", "sil1"},
                             {"p}", "sil1"},
                             {"p:", "sil1"},
                             {"p;", "sil1"},
                             {"p?", "sil1"},
                             {"p!", "sil1"},
                             {"n@", "ae1 t"},
                             {"n#", "hh ae1 sh"},
                             {"n$", "d aa1 l er"},
                             {"n%", "p er s eh1 n t"},
                             {"n^", "k eh1 r eh1 t"},
                             {"n&", "ae1 m p er s ae1 n d"},
                             {"n*", "ae1 s t er ih1 s k"},
                             {"n|", "b aa1 r"},
                             {"n\\", "b ae1 k s l ae1 sh"},
                             {"n=", "iy1 k w ax l z"},
                             {"n+", "p l ah1 s"},
                             {"n~", "t ih1 l d ax"},
                             {"p'", ""},
                             {"p`", ""},
                             {"p\"", ""},
                             {"p-", ""},
                             {"p<", ""},
                             {"p>", ""},
                             {"n_", "ah1 n d er s k ao1 r"},
                             {"s's", "z"},
                             {"nim", "ay1 m"},
                             {"vdoesnt", "d ah1 z n t"},
                             {"vyoull", "y uw1 l"},
                             {"n/", "s l ae1 sh"},
                             {"nin", "ih n"},
                             {"nto", "t uh"},
                             {"n_a", "ey"},
                             {"ncepstral", "k eh1 p s t r ax l"}};

const char* const kOnes[] = {"zero", "one", "two",   "three", "four",
                             "five", "six", "seven", "eight", "nine"};
const char* const kTeens[] = {"ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                              "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kTens[] = {"ten",   "ten",   "twenty",  "thirty", "forty",
                             "fifty", "sixty", "seventy", "eighty", "ninety"};
const char* const kMonths[] = {"january",   "february", "march",    "april",
                               "may",       "june",     "july",     "august",
                               "september", "october",  "november", "december"};
const char* const kMonthAbbr[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};

struct UnitWord {
    const char* abbr;
    const char* one;
    const char* many;
};
const UnitWord kCaseUnits[] = {{"B", "byte", "bytes"}, {"b", "bit", "bits"}};
const UnitWord kUnits[] = {
    {"g", "gram", "grams"},       {"gr", "gram", "grams"},      {"gm", "gram", "grams"},
    {"t", "ton", "tons"},         {"tn", "ton", "tons"},        {"s.t", "short ton", "short tons"},
    {"oz", "ounce", "ounces"},    {"lb", "pound", "pounds"},    {"dr", "dram", "drams"},
    {"m", "meter", "meters"},     {"in", "inch", "inches"},     {"ft", "foot", "feet"},
    {"yd", "yard", "yards"},      {"mi", "mile", "miles"},      {"ac", "acre", "acres"},
    {"l", "liter", "liters"},     {"p", "pint", "pints"},       {"pt", "pint", "pints"},
    {"q", "quart", "quarts"},     {"qt", "quart", "quarts"},    {"gal", "gallon", "gallons"},
    {"pk", "peck", "pecks"},      {"bsh", "bushel", "bushels"}, {"sec", "second", "seconds"},
    {"min", "minute", "minutes"}, {"hr", "hour", "hours"},      {"db", "decibel", "decibels"},
    {"a", "ampere", "amperes"},   {"amp", "ampere", "amperes"}, {"v", "volt", "volts"},
    {"w", "watt", "watts"},       {"rad", "radian", "radians"}, {"hz", "hertz", "hertz"},
    {"n", "newton", "newton"}};
const std::pair<const char*, const char*> kTypeUnits[] = {
    {"sq.", "square"}, {"cu.", "cubic"}, {"m.", "metric"}};
const std::pair<const char*, const char*> kNumberUnits[] = {
    {"G", "giga"}, {"M", "mega"}, {"k", "kilo"}, {"d", "deci"}, {"c", "centi"}, {"m", "milli"}};

bool ieq(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
std::string lowerOf(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

}  // namespace

const char* const kEngOutputPhones[42] = {
    "SIL", "AA", "AE", "AO", "AW", "AX", "AY", "B", "CH", "D", "DH", "EH", "ER", "EY",
    "F",   "G",  "HH", "IH", "IY", "JH", "K",  "L", "M",  "N", "NG", "OW", "OY", "P",
    "R",   "S",  "SH", "T",  "TH", "UH", "UW", "V", "W",  "Y", "Z",  "ZH", "AH", "AR"};

struct ENGFE {
    uint32_t magic;
    FILE* file;
    bool loaded;
    struct Entry {
        uint32_t wordAt;
        uint8_t wordLen;
        uint32_t pronAt;
        uint8_t pronLen;
        std::string word;
    };
    std::vector<Entry> lexicon;
    std::vector<std::array<uint8_t, 2>> pairs;
    uint16_t roots[26];
    struct Node {
        uint8_t question, value;
        uint16_t yes, no;
    };
    std::vector<Node> nodes;
};

int EngFE_PhoneName2ID(const char* name) {
    for (int i = 0; i < 59; ++i)
        if (ieq(name, kInternalPhones[i])) return i;
    return -1;
}

namespace {

// ---- numbers -----------------------------------------------------------------------------

std::string Number2Word(const std::string& in) {
    std::string d;
    for (char c : in)
        if (std::isdigit(static_cast<unsigned char>(c))) d += c;
    if (d.empty()) return "";
    std::string out;
    auto add = [&](const std::string& w) {
        if (w.empty()) return;
        if (!out.empty()) out += ' ';
        out += w;
    };
    if (d.size() >= 16) {
        for (char c : d) add(kOnes[c - '0']);
        return out;
    }
    if (d.size() >= 4) {
        size_t lead = d.size() % 3 ? d.size() % 3 : 3;
        std::string head = Number2Word(d.substr(0, lead));
        static const char* const groups[] = {"thousand", "million", "billion", "trillion"};
        if (!head.empty() && d.substr(0, lead) != std::string(lead, '0')) {
            add(head);
            add(groups[(d.size() - 4) / 3]);
        }
        add(Number2Word(d.substr(lead)));
        return out;
    }
    if (d.size() == 3) {
        if (d[0] != '0') {
            add(kOnes[d[0] - '0']);
            add("hundred");
        }
        if (d.substr(1) != "00") add(Number2Word(d.substr(1)));
        return out;
    }
    if (d.size() == 2) {
        if (d[0] == '0') return d[1] == '0' ? "" : kOnes[d[1] - '0'];
        if (d[0] == '1') return kTeens[d[1] - '0'];
        add(kTens[d[0] - '0']);
        if (d[1] != '0') add(kOnes[d[1] - '0']);
        return out;
    }
    return kOnes[d[0] - '0'];
}

std::string Ordinal2Word(std::string s) {
    while (!s.empty() && std::isalpha(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::string w = Number2Word(s);
    size_t sp = w.rfind(' ');
    std::string last = sp == std::string::npos ? w : w.substr(sp + 1);
    std::string head = sp == std::string::npos ? "" : w.substr(0, sp + 1);
    if (last == "one")
        last = "first";
    else if (last == "two")
        last = "second";
    else if (last == "three")
        last = "third";
    else {
        // twelve and five become twelfth and fifth, not twelvth and fivth
        if (last.size() >= 2 && last.compare(last.size() - 2, 2, "ve") == 0)
            last = last.substr(0, last.size() - 2) + "f";
        else if (!last.empty() && (last.back() == 'e' || last.back() == 't'))
            last.pop_back();
        else if (!last.empty() && last.back() == 'y')
            last = last.substr(0, last.size() - 1) + "ie";
        last += "th";
    }
    return head + last;
}

std::string Integel2Word(const std::string& s) {
    std::string out;
    for (char c : s)
        if (std::isdigit(static_cast<unsigned char>(c)))
            out += std::string(out.empty() ? "" : " ") + kOnes[c - '0'];
    return out;
}

bool IsRealNumber(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digit = false, dot = false, exp = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digit = true;
        } else if (c == ',' && !dot && !exp) {
        } else if (c == '.' && !dot && !exp) {
            dot = true;
        } else if ((c == 'e' || c == 'E') && digit && !exp) {
            exp = true;
            if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
            digit = false;
        } else {
            return false;
        }
    }
    return digit;
}

std::string Real2Word(const std::string& s) {
    size_t e = s.find_first_of("eE");
    if (e != std::string::npos)
        return Real2Word(s.substr(0, e)) + " e " + Real2Word(s.substr(e + 1));
    if (!s.empty() && (s[0] == '+' || s[0] == '-'))
        return std::string(s[0] == '+' ? "plus " : "minus ") + Real2Word(s.substr(1));
    size_t dot = s.find('.');
    if (dot != std::string::npos)
        return Number2Word(s.substr(0, dot)) + " dot " + Integel2Word(s.substr(dot + 1));
    return Number2Word(s);
}

std::string YearWords(const std::string& y) {
    std::string out = Number2Word(y.substr(0, 2));
    if (y.substr(2) == "00") return out + " hundred";
    if (y[2] == '0') return out + " o " + kOnes[y[3] - '0'];
    return out + " " + Number2Word(y.substr(2));
}

int monthIndex(const std::string& w) {
    for (int i = 0; i < 12; ++i)
        if (ieq(w, kMonths[i])) return i;
    return -1;
}

// ---- tokens ------------------------------------------------------------------------------

struct Token {
    std::string raw, lead, trail, word, expansion;
};

const char* kEdgePunct = "\"'`.,:;!?(){}[]";
const char* kSplitPunct = ",.()[]{}:;?!@#$%^&*|\\=+~`\"-<>_/";

std::string spellOut(const std::string& w) {
    std::string out;
    for (char c : w) {
        std::string piece;
        if (std::isdigit(static_cast<unsigned char>(c)))
            piece = kOnes[c - '0'];
        else if (c == 'a' || c == 'A')
            piece = "_a";
        else
            piece = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        out += (out.empty() ? "" : " ") + piece;
    }
    return out;
}

struct Expander {
    ENGFE* h;
    std::vector<Token>& toks;

    bool inLexicon(const std::string& w) const;
    bool lts(const std::string& w, std::vector<int>* phones) const;

    std::string unitWords(const std::string& suffix, double value) {
        std::string rest = suffix, prefix;
        for (auto& [abbr, word] : kTypeUnits)
            if (rest.size() > std::strlen(abbr) && ieq(rest.substr(0, std::strlen(abbr)), abbr)) {
                prefix = std::string(word) + " ";
                rest = rest.substr(std::strlen(abbr));
                break;
            }
        bool many = value > 1;
        auto find = [&](const std::string& u) -> const UnitWord* {
            for (const UnitWord& k : kCaseUnits)
                if (u == k.abbr) return &k;
            for (const UnitWord& k : kUnits)
                if (ieq(u, k.abbr)) return &k;
            return nullptr;
        };
        if (const UnitWord* u = find(rest)) return prefix + (many ? u->many : u->one);
        // a multiplier before the unit; an exact letter first, so that mm is milli meters
        for (int pass = 0; pass < 2; ++pass)
            for (auto& [abbr, word] : kNumberUnits) {
                if (rest.size() < 2) break;
                bool same = pass == 0 ? rest[0] == abbr[0]
                                      : std::tolower(static_cast<unsigned char>(rest[0])) ==
                                            std::tolower(static_cast<unsigned char>(abbr[0]));
                if (!same) continue;
                if (const UnitWord* u = find(rest.substr(1)))
                    return prefix + word + " " + (many ? u->many : u->one);
            }
        return "";
    }

    std::string expand(size_t i) {
        Token& t = toks[i];
        const std::string& w = t.word;
        if (w.empty()) return "";
        const Token* prev = i > 0 ? &toks[i - 1] : nullptr;
        const Token* next = i + 1 < toks.size() ? &toks[i + 1] : nullptr;
        // a number with letters after it: ordinal or unit
        size_t k = 0;
        while (k < w.size() &&
               (std::isdigit(static_cast<unsigned char>(w[k])) || std::strchr("+,-./", w[k])))
            ++k;
        if (k > 0 && k < w.size() && std::isalpha(static_cast<unsigned char>(w[k]))) {
            std::string num = w.substr(0, k), suffix = w.substr(k);
            std::string lowerSuffix = lowerOf(suffix);
            if (lowerSuffix == "th" || lowerSuffix == "rd" || lowerSuffix == "st" ||
                lowerSuffix == "nd") {
                if (allDigits(num)) return Ordinal2Word(w);
            } else if (IsRealNumber(num)) {
                std::string units = unitWords(suffix, std::atof(num.c_str()));
                if (!units.empty()) return Real2Word(num) + " " + units;
            }
        }
        // a unit word after a number token
        if (prev && IsRealNumber(prev->word) && std::all_of(w.begin(), w.end(), [](char c) {
                return std::isalpha(static_cast<unsigned char>(c)) || c == '.';
            })) {
            std::string units = unitWords(w, std::atof(prev->word.c_str()));
            if (!units.empty() && !(ieq(w, "a"))) return units;
        }
        bool digitsOnly =
            std::all_of(
                w.begin(), w.end(),
                [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ','; }) &&
            std::any_of(w.begin(), w.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        bool lettersOnly = std::all_of(w.begin(), w.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) || c == '\'';
        });
        if (!digitsOnly && !lettersOnly) {
            if (IsRealNumber(w)) return Real2Word(w);
            // dates
            for (char sep : {'/', '\\', '-', '.'}) {
                std::vector<std::string> parts;
                std::stringstream ss(w);
                std::string p;
                while (std::getline(ss, p, sep)) parts.push_back(p);
                if (parts.size() == 3 && allDigits(parts[0]) && allDigits(parts[1]) &&
                    allDigits(parts[2]) && (parts[0].size() == 2 || parts[0].size() == 4)) {
                    int a = TextNumber(parts[1], -1), b = TextNumber(parts[2], -1);
                    int month = -1;
                    std::string day;
                    if (a >= 1 && a <= 12 && b >= 1 && b <= 31) {
                        month = a;
                        day = parts[2];
                    } else if (b >= 1 && b <= 12 && a >= 1 && a <= 31) {
                        month = b;
                        day = parts[1];
                    }
                    if (month > 0) {
                        std::string year =
                            parts[0].size() == 4 ? YearWords(parts[0]) : Number2Word(parts[0]);
                        return year + " " + kMonths[month - 1] + " " + Ordinal2Word(day + "th");
                    }
                }
            }
            // times
            {
                std::vector<std::string> parts;
                std::stringstream ss(w);
                std::string p;
                while (std::getline(ss, p, ':')) parts.push_back(p);
                bool ok = (parts.size() == 2 || parts.size() == 3) && allDigits(parts[0]) &&
                          parts[0].size() <= 2 && TextNumber(parts[0], 24) < 24 &&
                          allDigits(parts[1]) && parts[1].size() == 2 &&
                          TextNumber(parts[1], 61) < 61;
                if (ok && parts.size() == 3)
                    ok = allDigits(parts[2]) && parts[2].size() == 2 &&
                         TextNumber(parts[2], 61) <= 60;
                if (ok) {
                    std::string hour = Number2Word(parts[0]);
                    auto minutes = [&](const std::string& m) {
                        return m[0] == '0' ? std::string("o ") + kOnes[m[1] - '0'] : Number2Word(m);
                    };
                    if (parts.size() == 2)
                        return hour + (parts[1] == "00" ? " o'clock" : " " + minutes(parts[1]));
                    int h = TextNumber(parts[0], 0), m = TextNumber(parts[1], 0);
                    std::string out = hour + (h >= 2 ? " hours " : " hour ") +
                                      Number2Word(parts[1]) + (m >= 2 ? " minutes" : " minute");
                    if (parts[2] != "00") {
                        int s = TextNumber(parts[2], 0);
                        out += " and " + Number2Word(parts[2]) + (s >= 2 ? " seconds" : " second");
                    }
                    return out;
                }
            }
            if (w.size() > 3 && ieq(w.substr(0, 3), "no.") && allDigits(w.substr(3)))
                return "number " + Integel2Word(w.substr(3));
            // cut at punctuation
            std::string out, piece;
            bool any = false;
            auto flush = [&]() {
                if (piece.empty()) return;
                Token sub;
                sub.word = piece;
                std::vector<Token> one = {sub};
                Expander inner{h, one};
                std::string x = inner.expand(0);
                out += (out.empty() ? "" : " ") + x;
                piece.clear();
            };
            for (char c : w) {
                if (std::strchr(kSplitPunct, c) && c) {
                    flush();
                    out += (out.empty() ? "" : " ") + std::string(1, c);
                    any = true;
                } else {
                    piece += c;
                }
            }
            flush();
            return any ? out : spellOut(w);
        }
        if (digitsOnly) {
            std::string d;
            for (char c : w)
                if (c != ',') d += c;
            if (w.size() > 1 && w[0] == '0') return Integel2Word(d);
            size_t comma = w.rfind(',');
            if (comma != std::string::npos) {
                // commas group by three
                std::stringstream ss(w);
                std::string g;
                bool first = true, ok = true;
                while (std::getline(ss, g, ',')) {
                    ok = ok && (first ? g.size() >= 1 && g.size() <= 3 : g.size() == 3);
                    first = false;
                }
                if (!ok) return Integel2Word(d);
            } else if (d.size() > 6) {
                return Integel2Word(d);
            }
            bool yearShape = d.size() == 4 && (d[0] == '1' || d[0] == '2') && d[1] != '0';
            bool colonBefore = t.lead.find(':') != std::string::npos ||
                               (prev && prev->trail.find(':') != std::string::npos);
            bool yearContext =
                prev &&
                (ieq(prev->word, "in") || ieq(prev->word, "to") || ieq(prev->word, "from") ||
                 (!prev->word.empty() && std::isdigit(static_cast<unsigned char>(prev->word[0]))));
            if (yearShape && (yearContext || colonBefore)) return YearWords(d);
            int v = TextNumber(d, 0);
            if (prev && monthIndex(prev->word) >= 0 && v >= 1 && v <= 31)
                return Ordinal2Word(d + "th");
            if (prev && ieq(prev->word, "number")) return Integel2Word(d);
            return Number2Word(d);
        }
        // letters
        std::string lw = lowerOf(w);
        for (int m = 0; m < 12; ++m)
            if (lw == kMonthAbbr[m] && next && !next->word.empty() &&
                std::isdigit(static_cast<unsigned char>(next->word[0])))
                return kMonths[m];
        if (lw == "corp" && t.trail.find('.') != std::string::npos) return "corporation";
        if (lw == "no" && t.trail.find('.') != std::string::npos && next && !next->word.empty() &&
            std::isdigit(static_cast<unsigned char>(next->word[0])))
            return "number";
        std::string key = lw.substr(0, std::min<size_t>(30, lw.find('\'')));
        if (inLexicon(key)) return lw;
        bool vowel = key.find_first_of("aeiouy") != std::string::npos;
        bool triple = false;
        for (size_t c = 2; c < key.size(); ++c)
            triple = triple || (key[c] == key[c - 1] && key[c] == key[c - 2]);
        std::vector<int> phones;
        bool ltsOk = lts(key, &phones);
        int run = 0;
        bool consonants = false;
        for (int p : phones) {
            const char* name = kInternalPhones[p];
            run = std::strchr("aeiou", name[0]) ? 0 : run + 1;
            consonants = consonants || run >= 4;
        }
        if (!vowel || triple || !ltsOk || consonants) return spellOut(w);
        return lw;
    }
};

bool lexiconWord(const ENGFE* h, const std::string& w, int* index) {
    int lo = 0, hi = static_cast<int>(h->lexicon.size()) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = std::strcmp(w.c_str(), h->lexicon[static_cast<size_t>(mid)].word.c_str());
        if (c == 0) {
            *index = mid;
            return true;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return false;
}

bool Expander::inLexicon(const std::string& w) const {
    int i;
    return lexiconWord(h, w, &i);
}

int LettersToSound(const ENGFE* h, const std::string& w, std::vector<int>* phones) {
    for (char c : w)
        if (c < 'a' || c > 'z') return 10;
    std::string padded = "000#" + w + "#000";
    std::vector<int> out;
    for (size_t i = w.size(); i-- > 0;) {
        size_t at = i + 4;
        char window[8];
        for (int k = 0; k < 4; ++k) window[k] = padded[at - 4 + static_cast<size_t>(k)];
        for (int k = 0; k < 4; ++k) window[4 + k] = padded[at + 1 + static_cast<size_t>(k)];
        uint32_t node = h->roots[w[i] - 'a'];
        for (int guard = 0; guard < 10000 && node < h->nodes.size(); ++guard) {
            const ENGFE::Node& n = h->nodes[node];
            if (n.question == 255) {
                if (n.value < h->pairs.size()) {
                    const auto& pair = h->pairs[n.value];
                    if (pair[0]) {
                        std::vector<int> add = {pair[0]};
                        if (pair[1]) add.push_back(pair[1]);
                        out.insert(out.begin(), add.begin(), add.end());
                    }
                }
                break;
            }
            bool eq = n.question < 8 && static_cast<uint8_t>(window[n.question]) == n.value;
            node = eq ? n.yes : n.no;
        }
    }
    *phones = out;
    return 0;
}

bool Expander::lts(const std::string& w, std::vector<int>* phones) const {
    return LettersToSound(h, w, phones) == 0;
}

bool valid(const ENGFE* h) {
    return h && h->magic == kMagic;
}

// Tokens of a text after its normalisation.
std::vector<Token> tokenise(const std::string& raw) {
    std::string norm;
    int counted = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (counted >= 32) {
                norm += ' ';
                counted = 0;
            }
            norm += c;
            ++counted;
        } else if (c == ' ') {
            if (counted > 0) norm += ' ';
            counted = 0;
        } else if (c == ':') {
            if (!norm.empty() && norm.back() != ' ' &&
                !std::isdigit(static_cast<unsigned char>(norm.back())))
                norm += ' ';
            norm += ':';
            if (i + 1 < raw.size() && raw[i + 1] != ' ' &&
                !std::isdigit(static_cast<unsigned char>(raw[i + 1])))
                norm += ' ';
        } else {
            norm += c;
        }
    }
    std::vector<Token> toks;
    std::stringstream ss(norm);
    std::string t;
    while (ss >> t) {
        Token tok;
        tok.raw = t;
        size_t b = 0, e = t.size();
        while (b + 1 < e && std::strchr(kEdgePunct, t[b])) ++b;
        while (e > b + 1 && std::strchr(kEdgePunct, t[e - 1])) --e;
        tok.lead = t.substr(0, b);
        tok.trail = t.substr(e);
        tok.word = t.substr(b, e - b);
        // roman numerals of I, V and X
        bool roman = tok.word != "I" && !tok.word.empty() &&
                     tok.word.find_first_not_of("IVX") == std::string::npos &&
                     tok.word.find("IIII") == std::string::npos;
        if (roman) {
            int v = 0;
            for (size_t k = 0; k < tok.word.size(); ++k) {
                int x = tok.word[k] == 'I' ? 1 : tok.word[k] == 'V' ? 5 : 10;
                int nx = k + 1 < tok.word.size() ? (tok.word[k + 1] == 'I'   ? 1
                                                    : tok.word[k + 1] == 'V' ? 5
                                                                             : 10)
                                                 : 0;
                v += x < nx ? -x : x;
            }
            tok.word = std::to_string(v);
        }
        toks.push_back(tok);
    }
    return toks;
}

}  // namespace

ENGFE* EngFE_Initial(FILE* file, int* error, const uint8_t* header, void*) {
    if (!file) {
        if (error) *error = 1;
        return nullptr;
    }
    auto* h = AllocationFails(AllocSite::EnglishFrontEnd) ? nullptr : new (std::nothrow) ENGFE{};
    if (!h) {
        if (error) *error = 2;
        return nullptr;
    }
    h->magic = kMagic;
    h->file = file;
    try {
        uint32_t lexAt = pkg::rd32(header + 4);
        uint8_t b4[4];
        if (jtReadAt(file, lexAt, b4, 4)) {
            uint32_t n = pkg::rd32(b4);
            std::vector<uint8_t> idx(static_cast<size_t>(n) * 10);
            if (n < 100000 &&
                jtReadAt(file, lexAt + 4, idx.data(), static_cast<uint32_t>(idx.size()))) {
                h->lexicon.resize(n);
                for (uint32_t i = 0; i < n; ++i) {
                    auto& en = h->lexicon[i];
                    const uint8_t* p = &idx[i * 10];
                    en.wordAt = pkg::rd32(p);
                    en.wordLen = p[4];
                    en.pronAt = pkg::rd32(p + 5);
                    en.pronLen = p[9];
                    std::vector<uint8_t> w(en.wordLen + 1u);
                    if (jtReadAt(file, en.wordAt, w.data(), static_cast<uint32_t>(w.size())))
                        en.word.assign(w.begin() + 1, w.end());
                }
            }
        }
        uint32_t ltsAt = pkg::rd32(header + 20);
        uint8_t b2[2];
        if (jtReadAt(file, ltsAt, b2, 2)) {
            uint16_t np = pkg::rd16(b2);
            std::vector<uint8_t> pairs(static_cast<size_t>(np) * 2 + 52 + 4);
            if (jtReadAt(file, ltsAt + 2, pairs.data(), static_cast<uint32_t>(pairs.size()))) {
                h->pairs.resize(np);
                for (uint16_t i = 0; i < np; ++i) h->pairs[i] = {pairs[i * 2], pairs[i * 2 + 1]};
                for (int r = 0; r < 26; ++r)
                    h->roots[r] = pkg::rd16(&pairs[np * 2u + 2u * static_cast<unsigned>(r)]);
                uint32_t m = pkg::rd32(&pairs[np * 2u + 52]);
                std::vector<uint8_t> nodes(static_cast<size_t>(m) * 6);
                if (m < 1000000 && jtReadAt(file, ltsAt + 2 + static_cast<uint32_t>(pairs.size()),
                                            nodes.data(), static_cast<uint32_t>(nodes.size()))) {
                    h->nodes.resize(m);
                    for (uint32_t i = 0; i < m; ++i)
                        h->nodes[i] = {nodes[i * 6], nodes[i * 6 + 1], pkg::rd16(&nodes[i * 6 + 2]),
                                       pkg::rd16(&nodes[i * 6 + 4])};
                }
            }
        }
    } catch (const std::bad_alloc&) {
        delete h;
        if (error) *error = 2;
        return nullptr;
    }
    h->loaded = true;
    if (error) *error = 0;
    return h;
}

int EngFE_Free(ENGFE* h) {
    if (!valid(h)) return 4;
    h->magic = 0;
    delete h;
    return 0;
}

std::string EngFE_ExpandText(ENGFE* h, const std::string& text) {
    std::vector<Token> toks = tokenise(text);
    Expander x{h, toks};
    std::string out;
    for (size_t i = 0; i < toks.size(); ++i) {
        toks[i].expansion = x.expand(i);
        if (!toks[i].expansion.empty()) out += (out.empty() ? "" : " ") + toks[i].expansion;
    }
    return out;
}

int EngFE_GetPhoneList(ENGFE* h, const uint16_t* text, int count, std::vector<ENGPHONE>* out) {
    if (!valid(h)) return 4;
    if (!text || count <= 0 || !out) return 5;
    std::string raw;
    for (int i = 0; i < std::min(count, 4095); ++i) raw += static_cast<char>(text[i] & 0xFF);
    std::string words = EngFE_ExpandText(h, raw);
    std::stringstream ss(words);
    std::string w;
    std::vector<std::vector<int>> wordPhones;
    while (ss >> w) {
        std::vector<int> phones;
        std::string suffixPhone, prefixPhone;
        size_t ap = w.find('\'');
        std::string base = w;
        if (ap != std::string::npos) {
            std::string after = lowerOf(w.substr(ap));
            static const std::pair<const char*, const char*> suffixes[] = {
                {"'s", "s"}, {"'ll", "l"}, {"'d", "d"}, {"'ve", "v"}, {"'re", "aa"}};
            for (auto& [s, p] : suffixes)
                if (after == s) suffixPhone = p;
            if (suffixPhone.empty() && ieq(w.substr(0, ap + 1), "o'")) prefixPhone = "ax";
            if (!suffixPhone.empty())
                base = w.substr(0, ap);
            else if (!prefixPhone.empty())
                base = w.substr(ap + 1);
            else
                base.erase(std::remove(base.begin(), base.end(), '\''), base.end());
        }
        bool found = false;
        for (const Addendum& a : kAddenda)
            if (ieq(base, a.entry + 1)) {
                std::stringstream ps(a.phones);
                std::string p;
                while (ps >> p) phones.push_back(EngFE_PhoneName2ID(p.c_str()));
                found = true;
                break;
            }
        int li;
        if (!found && lexiconWord(h, lowerOf(base), &li)) {
            const auto& en = h->lexicon[static_cast<size_t>(li)];
            std::vector<uint8_t> pr(en.pronLen);
            if (!pr.empty() && jtReadAt(h->file, en.pronAt, pr.data(), en.pronLen))
                for (uint8_t p : pr) phones.push_back(p);
            found = true;
        }
        if (!found) {
            int r = LettersToSound(h, lowerOf(base), &phones);
            if (r != 0) continue;
        }
        if (!prefixPhone.empty())
            phones.insert(phones.begin(), EngFE_PhoneName2ID(prefixPhone.c_str()));
        if (!suffixPhone.empty()) phones.push_back(EngFE_PhoneName2ID(suffixPhone.c_str()));
        if (ieq(base, "the")) phones.push_back(-2);  // marker: decided below
        wordPhones.push_back(phones);
    }
    if (wordPhones.empty()) return 5;
    // "the" before a vowel sound reads its vowel iy
    for (size_t i = 0; i < wordPhones.size(); ++i) {
        auto& p = wordPhones[i];
        if (p.empty() || p.back() != -2) continue;
        p.pop_back();
        if (i + 1 < wordPhones.size() && !wordPhones[i + 1].empty() && wordPhones[i + 1][0] >= 0 &&
            std::strchr("aeiou", kInternalPhones[wordPhones[i + 1][0]][0]) && p.size() >= 2)
            p[1] = EngFE_PhoneName2ID("iy");
    }
    out->clear();
    out->push_back({0, 0, 0});
    for (const auto& p : wordPhones) {
        bool first = true;
        for (int id : p) {
            if (id < 0 || id >= 59) return 1000;
            std::string name = kInternalPhones[id];
            uint8_t stress = 0;
            if (!name.empty() && name.back() == '1') {
                name.pop_back();
                stress = 1;
            }
            int o = -1;
            for (int k = 0; k < 42; ++k)
                if (ieq(name, kEngOutputPhones[k])) o = k;
            if (o < 0) return 1000;
            out->push_back({static_cast<int16_t>(o), static_cast<uint8_t>(first ? 1 : 0), stress});
            first = false;
        }
    }
    out->push_back({0, 0, 0});
    out->push_back({-1, 0, 0});
    return 0;
}

}  // namespace tts
