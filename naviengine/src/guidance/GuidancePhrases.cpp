#include "naviengine/src/guidance/GuidancePhrases.h"

namespace norvi::map::naviengine {

// Rows 0 and 16 repeat one text, and 15 and 19 differ in their last character: each row keeps
// its own id.
const char* const GuidancePhrases[kGuidancePhraseCount] = {
    "开始导航",
    "前方*距离**转向*",
    "前方*转向*",
    "向前行驶*距离*",
    "然后*转向*",
    "从*方向*出口离开",
    "前往*方向*方向",
    "进入*路名*",
    "*距离*后再*转向*",
    "前方路口*转向*",
    "前方出口离开",
    "前方*距离*过路口时靠右",
    "进入*路名*辅路",
    "前方*距离*，测速摄像头，限速*速度*",
    "当前道路限速*速度*，请勿超速",
    "正在定位并获取路线，请稍侯",
    "开始导航",
    "GPS信号恢复，继续导航",
    "恢复导航",
    "正在定位并获取路线，请稍候",
    "您已偏航，正在重新计算路线",
    "网络原因，暂时无法获取路线，请稍重试",
    "导航结束",
    "注意提前进入左转车道",
    "前方继续沿道路行驶*距离*",
    "从*第几个*出口离开",
    "走*某侧*道路",
    "从出口离开",
    "到达终点",
    "前方*距离**名称*",
    "前方*名称*",
    "前方*距离*到达终点",
};

const char* const GuidancePlaceholders[kGuidancePlaceholderCount] = {
    "*距离*",  "*转向*",  "*路名*", "*距离b*", "*转向b*", "*路名b*", "*距离c*",
    "*转向c*", "*路名c*", "*方向*", "*名称*",  "*速度*",  "*某侧*",  "*第N个*",
};

}  // namespace norvi::map::naviengine
