// The scripts' limits per frame and over the movie's life.

#include "scriptbudget.h"

namespace swf {

// Unlike startFrame, this also clears halted_, so a fresh movie's scripts run again after a
// permanent stop.
void ScriptBudget::reset() {
    exceeded = false;
    actionsThisFrame_ = 0;
    allocatedThisFrame_ = 0;
    allocatedSinceCollect_ = 0;
    arraySlots_ = 0;
    liveData_ = 0;
    halted_ = false;
}

// exceeded takes halted_, lifting only the per-frame stop; a permanent halt stays in force.
void ScriptBudget::startFrame() {
    allocatedSinceCollect_ += allocatedThisFrame_;
    actionsThisFrame_ = 0;
    allocatedThisFrame_ = 0;
    exceeded = halted_;
}

// This frame's data counts too: 10 MiB since the last collection plus 7 MiB now exceeds 16 MiB, so
// a collection is due.
bool ScriptBudget::collectionDue() const {
    return arraySlots_ > kMaxArraySlots / 2 || allocatedSinceCollect_ + allocatedThisFrame_ > kCollectAfter;
}

// Each call past the limit warns again, unlike stop, which warns once.
bool ScriptBudget::countActions(int count) {
    actionsThisFrame_ += count;
    if (actionsThisFrame_ <= kMaxActionsPerFrame) return true;
    exceeded = true;
    if (warn) warn(QStringLiteral("A script ran too long and was stopped."));
    return false;
}

void ScriptBudget::stop(const QString& message) {
    if (!exceeded && warn) warn(message);
    exceeded = true;
}

// The units are added even when refused, so later calls in the frame keep failing.
bool ScriptBudget::spend(size_t units) {
    allocatedThisFrame_ += units;
    if (allocatedThisFrame_ <= kMaxAllocationPerFrame) return true;
    stop(QStringLiteral("A script built too much data in one frame and was stopped."));
    return false;
}

// A refused request leaves arraySlots_ unchanged. An accepted one keeps its slots even if the
// frame charge then fails.
bool ScriptBudget::spendSlots(size_t count, size_t unitsEach) {
    if (slotsWouldOverflow(count)) {
        stop(QStringLiteral("Script arrays grew too large; the script was stopped."));
        return false;
    }
    arraySlots_ += count;
    return spend(count * unitsEach);
}

// The collector's totals replace the running counts. The halt and its warning happen only once.
void ScriptBudget::recount(size_t arraySlots, size_t liveData) {
    arraySlots_ = arraySlots;
    liveData_ = liveData;
    allocatedSinceCollect_ = 0;
    allocatedThisFrame_ = 0;
    if (liveData_ > kMaxLiveData && !halted_) {
        halted_ = true;
        if (warn) warn(QStringLiteral("The movie's scripts keep too much data; they were stopped."));
    }
}

}  // namespace swf
