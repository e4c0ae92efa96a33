#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "naviengine/src/NaviResult.h"
#include "naviengine/src/guidance/NaviTypes.h"

namespace norvi::map::naviengine {

// Reply format of the route service; indexes DataFetcher::strDataType.
enum DataType { DATA_TYPE_JSON = 0, DATA_TYPE_PB = 1 };

// Bytes moved since the last clear, per kind of request.
struct DataSize {
    int32_t networkBytes = 0;
    int32_t mapMatchBytes = 0;
    int32_t routeBytes = 0;
    int32_t pictureBytes = 0;
    int32_t linkBytes = 0;
    int32_t trafficBytes = 0;
};

// One transfer, as the engine's download log records it.
struct DownloadInfo {
    int type = 0;
    std::string params;
    long starttime = 0;
    long endtime = 0;
    unsigned long size = 0;
    int code = 0;
    std::string logID;
    std::string md5;
};

// Kinds of transfer (DownloadInfo::type).
enum DownloadKind {
    kDownloadRoute = 0,
    kDownloadRoadnet = 1,
    kDownloadMapMatch = 2,
    kDownloadFavoriteSubscribe = 3,
    kDownloadPicture = 4,
    kDownloadTraffic = 5,
};

// The route service client: process-wide settings and the transfer every request goes through.
// Requests run on several engine threads at once; the settings below are therefore read and
// written under one lock, and the flags and counters are atomic.
class DataFetcher {
  public:
    // ---- transfer ----
    // kNaviOk, kNaviNoTransferHandle (no handle or null stream), kNaviTransferFailed (failed,
    // cancelled, past its deadline or larger than kMaxReplyBytes decoded), the HTTP status when
    // it is not 200, or kNaviBadReply when the body is shorter or longer than its declared
    // length (`size` then holds the bytes written to the stream).
    static int DoHttpGet(const std::string& url, std::iostream* stream, unsigned long& size,
                         int& code);

    static void setUrlService(const std::string& url);
    static std::string getUrlService();
    // The folder of the transfer trace "NetLog.log", where the host keeps the engine's data;
    // until one is named no trace is written (never into the working directory).
    static void SetTraceFolder(const std::string& folder);
    static std::string GetTraceFolder();
    static void ClearDataSize();
    static void GetDataSize(DataSize& out);

    // ---- settings the guidance engine changes through its manager ----
    static void SetDataType(int type);  // 2 or more becomes JSON
    static int GetDataType();
    static void SetUUID(const std::string& uuid);  // empty is ignored
    static void SetUsrParams(const std::string& params);
    static void SetOptTactics(const std::string& tactics);
    static void SetTemplateVersion(const std::string& version);
    static std::string GetTemplateVersion();
    // true ends every transfer running now, also one that has not yet reached the network;
    // transfers that begin afterwards are not affected. false does nothing: a cancel never
    // outlives the transfers it was meant for.
    static void SetCurlCancelFlag(bool cancel);
    // Ends the pauses after failed transfers that are under way now: a session that ends does
    // not wait out a pause meant for its next retry.
    static void EndFailurePauses();
    static void SetStartRequest();  // the next request that reads it carries ",ns:1"

    // ---- requests (result of DoHttpGet unless stated) ----
    static int GetRouteData(const _Point_t& start, int range, const _Point_t& end, int tactic,
                            int mode, const std::vector<_Point_t>& viaPoints, int level,
                            bool deviation, bool traffic, std::iostream* stream, std::string& url,
                            DownloadInfo& info, const std::string& shift, bool retime,
                            double bearing);
    static int GetRouteData(const std::string& startUid, const std::string& endUid, int tactic,
                            int mode, const std::vector<_Point_t>& viaPoints, int level,
                            bool deviation, bool traffic, std::iostream* stream, std::string& url,
                            DownloadInfo& info, bool retime);
    static int GetRouteData(const _Point_t& start, int range, const std::string& endUid, int tactic,
                            int mode, const std::vector<_Point_t>& viaPoints, int level,
                            bool deviation, bool traffic, std::iostream* stream, std::string& url,
                            DownloadInfo& info, bool retime);
    static int GetRouteData(const std::string& startUid, const _Point_t& end, int tactic, int mode,
                            const std::vector<_Point_t>& viaPoints, int level, bool deviation,
                            bool traffic, std::iostream* stream, std::string& url,
                            DownloadInfo& info, bool retime);
    static int GetFavorites(const std::string& routeId, const _Point_t& start, int range,
                            bool traffic, std::iostream* stream, DownloadInfo& info,
                            std::string& url, bool deviation, bool retime, double bearing);
    static int GetSharedRoute(const std::string& sharedId, std::iostream* stream,
                              DownloadInfo& info, bool traffic, bool retime);
    static int GetSkipJamRoute(const std::string& routeIds, const _Point_t& pos, int travelTime,
                               std::iostream* stream, DownloadInfo& info, const std::string& ts);
    static int GetRefNaviRoute(const std::string& routeIds, const _Point_t& pos, int linkId,
                               int travelTime, const std::string& refRoute, std::iostream* stream,
                               DownloadInfo& info, const std::string& ts);
    static int GetTrafficDataDetail(const std::vector<std::string>& routeIds, std::iostream* stream,
                                    DownloadInfo& info, const std::string& ts);
    static int GetTrafficDataSummary(const std::vector<std::string>& routeIds,
                                     std::iostream* stream, DownloadInfo& info,
                                     const std::string& ts);
    static int GetMM(const std::vector<_Point_t>& points, int distance, std::iostream* stream,
                     DownloadInfo& info);
    static int GetRoadnetTopologyData(const std::vector<int>& nodeIds, int distance, bool isOut,
                                      std::iostream* stream, DownloadInfo& info);
    // The reply's status (1 success), the transfer result when the transfer failed, or
    // kNaviBadReply when the reply is not a status message. A transfer that could not even
    // start answers kNaviTransferFailed, not kNaviNoTransferHandle, which has the value callers
    // would take for the success status.
    static int PutFavoriteRoute(const std::string& routeId, bool traffic, bool unsubscribe);
    // Junction pictures are fetched outside the request functions; they count here.
    static void AddPictureBytes(unsigned long size);

    static const std::string dirRoute;
    static const std::string dirMM;
    static const std::string dirFavorites;
    static const std::string dirLinkTopology;
    static const std::string dirTraffic;
    static const std::string strDataType[2];
    static const char* const apnProxy[3];
    static std::atomic<int> apnIndex;

    // Pause after a failed transfer, so a retry loop does not hammer the service.
    static std::atomic<int> failurePauseMs;
    // However steadily the bytes come, a transfer ends as failed after this long.
    static std::atomic<int> transferDeadlineMs;
    // The most a reply may hold once decoded (a compressed reply counts inflated); the service's
    // replies are far smaller, so a larger one is hostile and ends as a failed transfer.
    static constexpr size_t kMaxReplyBytes = size_t(4) << 20;

  private:
    struct Settings;
    static Settings SnapshotSettings(bool readsStartFlag);
    static void AddBytes(std::atomic<int32_t>& counter, unsigned long size);
    static int Fetch(const std::string& url, std::iostream* stream, DownloadInfo& info, int type,
                     std::atomic<int32_t>& counter, bool routeType);
    static std::string RouteTail(const Settings& s, int tactic, int mode,
                                 const std::vector<_Point_t>& viaPoints, int level,
                                 const std::string& deviationKey, const std::string& deviationValue,
                                 bool traffic, bool retime);

    static std::mutex settingsMutex;
    static std::string urlServer;
    static std::string traceFolder;
    static int dataType;
    static std::string strUUID;
    static std::string strUPrams;
    static std::string strOptTactics;
    static std::string strTemplateVersion;
    static std::atomic<bool> isStartRequest;
    // Counts cancel requests; a transfer notes it on entry and ends when it changes.
    static std::atomic<uint64_t> cancelGeneration;
    static std::atomic<int32_t> networkBytes, mapMatchBytes, routeBytes, pictureBytes, linkBytes,
        trafficBytes;
};

}  // namespace norvi::map::naviengine
