#include "tts/text/Syllables.h"

#include <cctype>
#include <cstring>

namespace tts {

const char* const arrayPinYin[sizePinYin] = {
    "a",     "ai",     "an",    "ang",   "ao",     "ba",     "bai",   "ban",   "bang",  "bao",
    "bei",   "ben",    "beng",  "bi",    "bian",   "biao",   "bie",   "bin",   "bing",  "bo",
    "bu",    "ca",     "cai",   "can",   "cang",   "cao",    "ce",    "cen",   "ceng",  "cha",
    "chai",  "chan",   "chang", "chao",  "che",    "chen",   "cheng", "chi",   "chong", "chou",
    "chu",   "chua",   "chuai", "chuan", "chuang", "chui",   "chun",  "chuo",  "ci",    "cong",
    "cou",   "cu",     "cuan",  "cui",   "cun",    "cuo",    "da",    "dai",   "dan",   "dang",
    "dao",   "de",     "dei",   "den",   "deng",   "di",     "dia",   "dian",  "diao",  "die",
    "ding",  "diu",    "dong",  "dou",   "du",     "duan",   "dui",   "dun",   "duo",   "e",
    "E",     "ei",     "en",    "eng",   "er",     "fa",     "fan",   "fang",  "fei",   "fen",
    "feng",  "fo",     "fou",   "fu",    "ga",     "gai",    "gan",   "gang",  "gao",   "ge",
    "gei",   "gen",    "geng",  "gong",  "gou",    "gu",     "gua",   "guai",  "guan",  "guang",
    "gui",   "gun",    "guo",   "ha",    "hai",    "han",    "hang",  "hao",   "he",    "hei",
    "hen",   "heng",   "hm",    "hng",   "hong",   "hou",    "hu",    "hua",   "huai",  "huan",
    "huang", "hui",    "hun",   "huo",   "ji",     "jia",    "jian",  "jiang", "jiao",  "jie",
    "jin",   "jing",   "jiong", "jiu",   "ju",     "juan",   "jue",   "jun",   "ka",    "kai",
    "kan",   "kang",   "kao",   "ke",    "kei",    "ken",    "keng",  "kong",  "kou",   "ku",
    "kua",   "kuai",   "kuan",  "kuang", "kui",    "kun",    "kuo",   "la",    "lai",   "lan",
    "lang",  "lao",    "le",    "lei",   "leng",   "li",     "lia",   "lian",  "liang", "liao",
    "lie",   "lin",    "ling",  "liu",   "lo",     "long",   "lou",   "lu",    "lv",    "luan",
    "lve",   "lun",    "luo",   "m",     "ma",     "mai",    "man",   "mang",  "mao",   "me",
    "mei",   "men",    "meng",  "mi",    "mian",   "miao",   "mie",   "min",   "ming",  "miu",
    "mo",    "mou",    "mu",    "n",     "na",     "nai",    "nan",   "nang",  "nao",   "ne",
    "nei",   "nen",    "neng",  "ng",    "ni",     "nia",    "nian",  "niang", "niao",  "nie",
    "nin",   "ning",   "niu",   "nong",  "nou",    "nu",     "nv",    "nuan",  "nve",   "nuo",
    "o",     "ou",     "pa",    "pai",   "pan",    "pang",   "pao",   "pei",   "pen",   "peng",
    "pi",    "pian",   "piao",  "pie",   "pin",    "ping",   "po",    "pou",   "pu",    "qi",
    "qia",   "qian",   "qiang", "qiao",  "qie",    "qin",    "qing",  "qiong", "qiu",   "qu",
    "quan",  "que",    "qun",   "ran",   "rang",   "rao",    "re",    "ren",   "reng",  "ri",
    "rong",  "rou",    "ru",    "rua",   "ruan",   "rui",    "run",   "ruo",   "sa",    "sai",
    "san",   "sang",   "sao",   "se",    "sen",    "seng",   "sha",   "shai",  "shan",  "shang",
    "shao",  "she",    "shei",  "shen",  "sheng",  "shi",    "shou",  "shu",   "shua",  "shuai",
    "shuan", "shuang", "shui",  "shun",  "shuo",   "si",     "song",  "sou",   "su",    "suan",
    "sui",   "sun",    "suo",   "ta",    "tai",    "tan",    "tang",  "tao",   "te",    "teng",
    "ti",    "tian",   "tiao",  "tie",   "ting",   "tong",   "tou",   "tu",    "tuan",  "tui",
    "tun",   "tuo",    "wa",    "wai",   "wan",    "wang",   "wei",   "wen",   "weng",  "wo",
    "wu",    "xi",     "xia",   "xian",  "xiang",  "xiao",   "xie",   "xin",   "xing",  "xiong",
    "xiu",   "xu",     "xuan",  "xue",   "xun",    "ya",     "yan",   "yang",  "yao",   "ye",
    "yi",    "yin",    "ying",  "yo",    "yong",   "you",    "yu",    "yuan",  "yue",   "yun",
    "za",    "zai",    "zan",   "zang",  "zao",    "ze",     "zei",   "zen",   "zeng",  "zha",
    "zhai",  "zhan",   "zhang", "zhao",  "zhe",    "zhei",   "zhen",  "zheng", "zhi",   "zhong",
    "zhou",  "zhu",    "zhua",  "zhuai", "zhuan",  "zhuang", "zhui",  "zhun",  "zhuo",  "zi",
    "zong",  "zou",    "zu",    "zuan",  "zui",    "zun",    "zuo",
};

int WhichPinYin(const char* text) {
    size_t n = std::strlen(text);
    if (n < 2 || n > 255) return -1;
    char tone = text[n - 1];
    if (tone < '0' || tone > '5') return -1;
    int toneIndex = tone == '0' ? 4 : tone - '1';
    for (int i = 0; i < sizePinYin; ++i) {
        const char* s = arrayPinYin[i];
        size_t len = std::strlen(s);
        if (len != n - 1) continue;
        size_t k = 0;
        while (k < len && std::tolower(static_cast<unsigned char>(s[k])) ==
                              std::tolower(static_cast<unsigned char>(text[k])))
            ++k;
        if (k == len) return i * 5 + toneIndex;
    }
    return -1;
}

int GetSylAndToneByCode(unsigned code, int* syl, int* tone) {
    if (code < 4200) {
        *syl = static_cast<int>(code / 5);
        *tone = static_cast<int>(code % 5);
    } else {
        *syl = static_cast<int>(code);
        *tone = 255;
    }
    return *tone;
}

}  // namespace tts
