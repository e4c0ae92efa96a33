#pragma once

// Every result code of the guidance engine and the route client, besides 0 for success and an
// HTTP status other than 200 that a request passes through from the route service. A value
// may carry more than one meaning (the operation tells which); each meaning has its own name
// here and nowhere else.

namespace norvi::map::naviengine {

enum NaviResult : int {
    kNaviOk = 0,
    // The engine block has no route model yet (traffic, favourites, route summaries).
    kNaviNoModel = 1,
    // The transfer library gave no handle, or there was no stream to write the reply to.
    kNaviNoTransferHandle = 1,
    // The engine block could not be allocated.
    kNaviNoMemory = 1000,
    // A junction picture's download stream cannot be measured.
    kNaviStreamUnreadable = 1000,
    // The operation needs the core thread, which is not running.
    kNaviCoreNotRunning = 1002,
    // A recorded track could not be opened.
    kNaviTrackNotOpened = 1003,
    // The transfer failed: connection, time-out, protocol or write error, or a cancel.
    kNaviTransferFailed = 1007,
    // The reply body does not match its declared length, or the reply cannot be read (empty,
    // not the expected message, a failure status, a junction picture of the wrong layout).
    kNaviBadReply = 1008,
    // locationChanged was called without a fix, or with one whose position is not a number.
    kNaviNoFix = 1008,
    // The position cannot be placed on the route ahead of the next navi point.
    kNaviNotOnRoute = 1008,
    // A route reply without navi points to prepare.
    kNaviNoNaviPoints = 1008,
    // The engine manager has no control block.
    kNaviNoControlBlock = -1,

    // Local map matching (besides 0: matched, or standing still with a kept match).
    kMatchNoFix = 1,    // no fix in the list
    kMatchHeld = 1006,  // held at the previous matched position
    kMatchNone = 1009,  // placed on no link
};

}  // namespace norvi::map::naviengine
