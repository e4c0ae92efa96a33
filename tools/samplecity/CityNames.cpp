#include "tools/samplecity/CityNames.h"

#include <map>

namespace tools {

uint64_t CityRandom::next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double CityRandom::uniform(double lo, double hi) {
    return lo + (hi - lo) * double(next() >> 11) * (1.0 / 9007199254740992.0);
}

int CityRandom::below(int n) {
    return n <= 0 ? 0 : int(next() % uint64_t(n));
}

const std::vector<std::string>& CityNames::words() {
    static const std::vector<std::string> list = {
        "和平", "建设", "解放",   "人民", "中山", "东风", "胜利", "光明", "文化", "青年", "新华",
        "团结", "友谊", "幸福",   "吉祥", "太平", "康宁", "复兴", "振兴", "富强", "民主", "繁荣",
        "兴业", "安康", "永安",   "长春", "育才", "海棠", "玉兰", "丁香", "紫荆", "银杏", "枫林",
        "柳荫", "翠竹", "梅园",   "桃源", "春晖", "朝阳", "晨光", "星光", "明珠", "金沙", "银河",
        "锦绣", "体育", "学院",   "工农", "商业", "站前", "园林", "花园", "滨江", "望江", "清河",
        "湖滨", "南湖", "北湖",   "长江", "黄河", "珠江", "淮河", "汉江", "嘉陵", "泰山", "华山",
        "衡山", "庐山", "黄山",   "峨眉", "昆仑", "天山", "祁连", "秦岭", "燕山", "太行", "北京",
        "南京", "上海", "天津",   "重庆", "成都", "西安", "广州", "杭州", "苏州", "武汉", "长沙",
        "昆明", "贵阳", "南宁",   "福州", "厦门", "青岛", "济南", "郑州", "太原", "沈阳", "大连",
        "兰州", "西宁", "银川",   "合肥", "南昌", "红旗", "前进", "向阳", "先锋", "劳动", "工业",
        "科技", "创新", "文明",   "和谐", "安平", "平安", "长宁", "永康", "永和", "永宁", "永兴",
        "兴华", "中华", "华夏",   "东方", "新城", "老城", "古城", "府前", "府后", "鼓楼", "钟楼",
        "书院", "文庙", "城隍",   "牌楼", "石桥", "板桥", "双桥", "三里", "五里", "七里", "十里",
        "百花", "万福", "如意",   "来凤", "凤凰", "龙泉", "龙潭", "鹤鸣", "燕子", "白鹭", "黄鹂",
        "杏花", "桂花", "荷花",   "菊花", "兰花", "芙蓉", "牡丹", "月季", "杜鹃", "茉莉", "樱花",
        "梧桐", "白杨", "松林",   "竹园", "果园", "菜园", "茶园", "桑园", "稻香", "麦香", "金谷",
        "丰收", "丰乐", "安乐",   "长乐", "同乐", "康乐", "福寿", "长寿", "仁寿", "仁和", "义和",
        "信和", "德胜", "广安",   "广宁", "广福", "广济", "惠民", "利民", "新民", "安民", "保安",
        "宝山", "金山", "银山",   "青山", "碧水", "秀水", "清泉", "甘泉", "玉泉", "温泉", "东坡",
        "西坡", "南坪", "北坪",   "上塘", "下塘", "荷塘", "柳塘", "莲花", "芦花", "雪松", "青松",
        "翠柏", "红枫", "金桂",   "银桂", "大成", "集贤", "聚贤", "崇文", "尚德", "明德", "弘毅",
        "致远", "怀远", "望海",   "观澜", "听涛", "揽月", "迎春", "迎晖", "映雪", "晴川", "汉阳",
        "江汉", "沙湖", "水果湖", "东亭", "西亭", "南亭", "北亭"};
    return list;
}

std::string CityNames::unique(const std::string& base) {
    if (used_.insert(base).second) return base;
    static const char* const kNumbers[] = {"二", "三", "四", "五", "六", "七", "八", "九"};
    for (const char* n : kNumbers) {
        const std::string again = base + n;
        if (used_.insert(again).second) return again;
    }
    return unique(base + "新");
}

std::string CityNames::word() {
    const std::vector<std::string>& list = words();
    const std::string w = list[nextWord_ % list.size()];
    ++nextWord_;
    return w;
}

std::string CityNames::street(const std::string& suffix) {
    const std::vector<std::string>& list = words();
    for (int tries = 0; tries < 64; ++tries) {
        const std::string name = list[size_t(random_.below(int(list.size())))] + suffix;
        if (used_.insert(name).second) return name;
    }
    return unique(word() + suffix);
}

std::string CityNames::place(const std::string& kind) {
    static const std::map<std::string, std::vector<std::string>> kSuffixes = {
        {"shop", {"超市", "便利店", "商场", "书店", "花店", "药店", "水果店", "五金店"}},
        {"restaurant", {"饭店", "面馆", "火锅", "酒家", "饺子馆", "茶餐厅", "烧烤", "包子铺"}},
        {"hotel", {"酒店", "宾馆", "大酒店", "快捷酒店"}},
        {"parking", {"停车场", "地下停车场"}},
        {"school", {"小学", "中学", "实验学校", "幼儿园"}},
        {"hospital", {"医院", "中医院", "妇幼保健院", "社区卫生服务中心"}},
        {"fuel", {"加油站"}},
        {"park", {"公园", "绿地", "游园"}},
    };
    static const char* const kFuelBrands[] = {"华能石油", "长城石化", "东方能源", "神州石油"};
    const auto it = kSuffixes.find(kind);
    const std::vector<std::string>& list = words();
    std::string base = list[size_t(random_.below(int(list.size())))];
    if (kind == "fuel") base = kFuelBrands[random_.below(4)] + base;
    if (it == kSuffixes.end()) return unique(base);
    return unique(base + it->second[size_t(random_.below(int(it->second.size())))]);
}

}  // namespace tools
