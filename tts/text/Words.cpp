#include "tts/text/Words.h"

#include "tts/Engine.h"

#include <iconv.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace tts {

namespace {

// Called with the cache's lock held: one conversion descriptor serves every word, since opening
// one costs far more than a word's conversion.
WText convert(const char* utf8) {
    WText out;
    static iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string in(utf8);
    std::string buf(in.size() * 2 + 4, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    size_t n = buf.size() - dstLeft;
    for (size_t i = 0; i < n; ++i) {
        auto b = static_cast<uint8_t>(buf[i]);
        if (b >= 0x81 && i + 1 < n) {
            out.push_back(static_cast<uint16_t>(b | (static_cast<uint8_t>(buf[i + 1]) << 8)));
            ++i;
        } else {
            out.push_back(b);
        }
    }
    return out;
}

uint16_t fold(uint16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c;
}

}  // namespace

const WText& Gbk(const char* utf8) {
    static std::mutex lock;
    static std::unordered_map<const char*, WText> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(utf8, convert(utf8)).first;
    return it->second;
}

uint16_t GbkChar(const char* utf8) {
    const WText& w = Gbk(utf8);
    return w.empty() ? 0 : w[0];
}

bool CharIn(uint16_t c, const char* utf8chars) {
    if (c == 0) return false;
    for (uint16_t x : Gbk(utf8chars))
        if (x == c) return true;
    return false;
}

bool WordAt(const uint16_t* text, int len, int pos, const char* utf8) {
    const WText& w = Gbk(utf8);
    if (w.empty() || pos < 0 || pos + static_cast<int>(w.size()) > len) return false;
    for (size_t k = 0; k < w.size(); ++k)
        if (fold(text[pos + static_cast<int>(k)]) != fold(w[k])) return false;
    return true;
}

bool WordEndsAt(const uint16_t* text, int end, const char* utf8) {
    int n = static_cast<int>(Gbk(utf8).size());
    return n > 0 && end - n >= 0 && WordAt(text, end, end - n, utf8);
}

bool CheckHZProp(uint16_t c, uint32_t mask) {
    struct Class {
        uint32_t bit;
        const char* members;
    };
    static const Class classes[] = {
        {kHzNumeral, "捌八百佰点二贰几玖九两零六陆七柒千仟三叁十拾肆四万五伍一壹亿"},
        {kHzDigit, "捌八佰二贰几玖九两零六陆七柒仟三叁拾肆四五伍一壹"},
        {kHzSimpleDigit, "八二九零六七三十四五一"},
        {kHzOrdinalDigit, "八二几九两六七三十四五一"},
        {kHzNumberUnit, "百佰千仟十拾万亿"},
        {kHzMeasure,
         "把百佰帮磅包抱杯本笔边遍拨部餐册层茬场成匙尺出处串幢次寸撮打代袋担刀道滴点碟叠顶锭栋斗"
         "堵度段堆队对吨顿朵发番方房分份封峰副付杆缸个根股管锅毫号盒赫壶回伙集级剂家架间件焦角截"
         "节届斤具句卷卡棵颗克客孔口块筐捆厘里例粒哩两辆列搂缕轮码迈毛枚门米面秒名亩纳年帕排盘批"
         "匹片票瓶期起千仟钱圈群人任日扇身声升十拾时首束双丝艘宿岁所台摊坛堂趟套天条贴听桶头团瓦"
         "丸碗万微尾位窝席下线箱项行眼页亿元圆月扎展张丈兆阵帧枝支只种重周轴株注桩桌宗组尊座摞爿"
         "炷"},
        {kHzClassifier,
         "把帮包杯本笔拨匙串幢打滴点碟叠栋段堆队朵份缸股锅盒壶伙家间件截句卷口块筐捆粒辆列搂毛枚"
         "排盘批匹片瓶圈群扇束艘台摊坛堂套条跳桶团丸碗窝箱项宴早仗洲株桩桌宗组摞爿"},
        {kHzPreposition, "把被比朝从当到对将让如使为像向象以由在自"},
        {kHzSurname,
         "白鲍卞蔡曹常陈程崔戴邓丁董杜范方冯付傅高葛龚顾郭韩郝何贺洪侯胡华黄贾江姜蒋金康孔雷黎李"
         "梁廖林刘龙卢鲁陆罗吕马毛孟莫倪潘彭钱秦邱任沈石史宋苏孙谭汤唐陶田万汪王魏文吴武夏萧谢熊"
         "徐许薛严阎杨姚叶易尹于余袁岳曾张章赵郑钟周朱庄邹左"},
    };
    if (c < 0x4000) return false;
    // one property word per GB2312 hanzi, built once
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(6768, 0);
        for (const Class& k : classes)
            for (uint16_t x : Gbk(k.members)) {
                int area = GetAreaCode(x);
                if (area >= 0 && area < 6768) t[static_cast<size_t>(area)] |= k.bit;
            }
        return t;
    }();
    int area = GetAreaCode(c);
    return area >= 0 && area < 6768 && (table[static_cast<size_t>(area)] & mask);
}

}  // namespace tts
