#include "tools/fakeapi/QueryReplies.h"

namespace tools::replies {

namespace {

std::string n(long v) {
    return std::to_string(v);
}

std::string place(int i) {
    const long x = 12958000 + i * 37, y = 4825000 + i * 11;
    return R"({"id":")" + n(1000 + i) + R"(","dataid":"D)" + n(i) + R"(","cpid":)" + n(i % 3) +
           R"(,"type":")" + (i % 2 ? "S" : "P") + R"(","caption":"北京站)" + n(i) +
           R"(","level":12,"clustering":0,"bounds":{"minx":)" + n(x) + R"(,"miny":)" + n(y) +
           R"(,"maxx":)" + n(x + 40) + R"(,"maxy":)" + n(y + 20) +
           R"(},"points":{"levels":"","type":"","txt":""},"detail":{"category":"交通设施",)"
           R"("subcategory":"公交车站","address":"东城区毛家湾胡同甲13号","phone":"010-51019999",)"
           R"("poidesc":"1路:a;52路:b;x","href":"http://m.example/p)" +
           n(i) + R"("},"roadcluster":{"section":"东二环","distance":"350"}})";
}

}  // namespace

std::string placeSearch(int places, int curpage, int pagecount, bool asObject) {
    std::string features;
    if (asObject && places == 1) {
        features = place(0);
    } else {
        features = "[";
        for (int i = 0; i < places; ++i) features += (i ? "," : "") + place(i);
        features += "]";
    }
    return R"({"status":"ok","response":{"categoryopt":{"iscategory":"1","cityalias":"北京",)"
           R"("qid":"q1"},"centerxy":{"x":"12958736.5","y":"4825923.25"},)"
           R"("data":{"id":"77","chosen":"0","curpage":")" +
           n(curpage) + R"(","pagecount":")" + n(pagecount) + R"(","resultcount":")" +
           n(long(places) * pagecount) + R"(","feature":)" + features +
           R"(},"pointinfo":{"level":"12","countincity":"318","smallpoint":"1","iscategory":"0"}}})";
}

std::string finalRoute(int steps) {
    std::string s = "[";
    for (int i = 0; i < steps; ++i) {
        if (i) s += ",";
        if (i == 0) {
            // Tags of a step with sub-steps count through the sub-steps only.
            s += R"({"id":"0","Desc":"从[起点,0,1,2,9.0]出发","Steps":{"Step":[)"
                 R"({"id":"0","Desc":"沿[辅路,2]行驶"},{"id":"1","Desc":"直行"}]}})";
        } else if (i == 1 || i == 2) {
            s +=
                R"({"id":")" + n(i) +
                R"(","Desc":"进入[收费站,1,12958736.5,4825923.25,5.5,120.0,东四环,12950000,4820000]高速"})";
        } else {
            s += R"({"id":")" + n(i) + R"(","Desc":"沿[京通快速路,3,)" + n(12958000 + i) +
                 R"(,4825000]行驶)" + n(i * 10) + R"(米，在[出口,4]右转"})";
        }
    }
    s += "]";
    std::string segs = "[";
    const int segCount = steps / 4 + 1;
    for (int i = 0; i < segCount; ++i) {
        if (i) segs += ",";
        segs += R"({"id":")" + n(i) + R"(","distance":")" + n(100 + i) +
                R"(","Way":{"level":"2","name":"京通快速路"},"Feature":{"Bounds":{"minx":"1",)"
                R"("miny":"2","maxx":"3","maxy":"4"},"caption":"路段","type":"L","Points":)"
                R"({"levels":"@A","type":"C","txt":"_p~iF~ps|U_ulLnnqC","precision":"1",)"
                R"("count":"0","index":"2"}},"Segments":{"Segment":{"id":"9","distance":"5"}}})";
    }
    segs += "]";
    return R"(_({"status":"ok","response":{"type":"FINAL","tactic":"4","cost":"321",)"
           R"("level":"11","distance":"12850.5","time":"25分钟","price":"48",)"
           R"("Start":{"caption":"北京站","uid":123456,"city":"北京","x":"12958736.5",)"
           R"("y":"4825923.25"},"End":{"caption":"首都机场","uid":"u2","city":"北京",)"
           R"("x":"12980000","y":"4850000"},"Waypoints":{"Waypoint":[{"caption":"北京站",)"
           R"("x":"1","y":"2"},{"caption":"途经一","x":"3","y":"4"},{"caption":"途经二",)"
           R"("x":"5","y":"6"},{"caption":"首都机场","x":"7","y":"8"}]},"Steps":{"Step":)" +
           s + R"(},"Routes":{"Route":{"distance":"850","time":"1500","Segments":{"Segment":)" +
           segs +
           R"(}}},"NaviPoints":{"NaviPoint":[{"idx":"3","roadLevel":"1","type":"2",)"
           R"("turnTo":"5","gotoRoadType":"1","name":"路口","direction":"机场",)"
           R"("gotoRoad":"机场高速","forkRoad":"3,1"}]},"Cameras":{"Camera":[{"idx":"7",)"
           R"("type":"1","speed":"80.5"}]}}}))";
}

}  // namespace tools::replies
