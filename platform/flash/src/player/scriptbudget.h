#pragma once
// The limits that keep a movie's scripts to bounded time and memory: the
// actions run and the data built in one frame, the array slots alive, and
// what scripts keep from frame to frame. A script that goes over a frame's
// limit is stopped for the rest of the frame; a movie that keeps too much has
// its scripts stopped for good.

#include <QString>

#include <cstddef>
#include <functional>

namespace swf {

class ScriptBudget {
public:
    static constexpr int kMaxActionsPerFrame = 200000;
    // Characters of text and array slots made by scripts in one frame.
    static constexpr size_t kMaxAllocationPerFrame = 64u * 1024u * 1024u;
    static constexpr qsizetype kMaxStringLength = 4 * 1024 * 1024;
    // Array slots alive in all arrays (recounted by the collector).
    static constexpr size_t kMaxArraySlots = 4u * 1024u * 1024u;
    // Data built since the last collection that makes the next one due.
    static constexpr size_t kCollectAfter = 16u * 1024u * 1024u;
    // What scripts may keep from frame to frame (text in variables, array
    // elements and text fields, plus a fixed cost per variable).
    static constexpr size_t kMaxLiveData = 32u * 1024u * 1024u;
    static constexpr size_t kVariableCost = 32;
    // Elements of one array, and elements a script may make in one call
    // (new Array(n), push, unshift, concat).
    static constexpr size_t kMaxArrayLength = 1000000;
    // Members of one object, and members a script may set up in one action
    // (an object literal) or walk in one enumeration.
    static constexpr int kMaxMembers = 100000;
    // Scripts waiting to run (frame and clip-event actions) at one time.
    static constexpr size_t kMaxQueuedScripts = 100000;
    // Loads that scripts asked for (loadMovie, loadVariables, getURL into
    // a clip), waiting for the frame's end, at one time.
    static constexpr size_t kMaxPendingLoads = 64;

    // Where a stopped script is reported.
    std::function<void(const QString&)> warn;

    // Back to a fresh movie's state.
    void reset();
    // Before a frame's scripts: what the last frame built counts towards the
    // next collection, the frame's counts start at zero, and scripts run
    // again unless the movie's scripts were stopped for good.
    void startFrame();
    // True when the collector should run before the next frame: enough data
    // was built since the last collection, or the arrays alive grew large.
    bool collectionDue() const;
    // Counts `count` actions; false once the frame ran too many (the script
    // stops).
    bool countActions(int count);
    // Counts `units` characters of data built; false past the frame's limit.
    bool spend(size_t units);
    // Counts new array slots against all arrays alive, and `unitsEach` per
    // slot against the frame.
    bool spendSlots(size_t count, size_t unitsEach);
    // True when `count` more array slots would pass the cap on all arrays.
    bool slotsWouldOverflow(size_t count) const { return arraySlots_ + count > kMaxArraySlots; }
    // After a collection: what the objects still alive hold (the data built
    // so far is in it). A movie keeping more than kMaxLiveData has its
    // scripts stopped for good.
    void recount(size_t arraySlots, size_t liveData);
    // Stops the scripts of this frame (a limit elsewhere was reached),
    // reporting `message` unless they were stopped already.
    void stop(const QString& message);

    // The frame's scripts are stopped.
    bool exceeded = false;

private:
    int actionsThisFrame_ = 0;
    size_t allocatedThisFrame_ = 0;
    size_t allocatedSinceCollect_ = 0;
    size_t arraySlots_ = 0;
    size_t liveData_ = 0;
    bool halted_ = false;
};

}  // namespace swf
