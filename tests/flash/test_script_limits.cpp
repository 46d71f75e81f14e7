// The script budget and the collector on their own: the limits per frame and
// over a movie's life, and which objects a collection keeps.

#include "../../platform/flash/src/player/runtime.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using swf::Clip;
using swf::Collector;
using swf::Object;
using swf::ScriptBudget;
using swf::Value;

struct BudgetFixture {
    ScriptBudget budget;
    QStringList warnings;
    BudgetFixture() {
        // The lambda captures this, so a fixture must stay where it was built; a copy or move
        // would still send its warnings to the original's list.
        budget.warn = [this](const QString& text) { warnings << text; };
    }
};

// Each case pushes one per-frame limit just past its edge. The call that crosses it must return
// false, mark the budget exceeded and give exactly one warning with that case's text. A later stop
// in the same frame stays silent, and startFrame clears the state so small spends succeed again.
TEST(ScriptBudget, FrameLimitsStopTheFrameAndTheNextFrameStartsAfresh) {
    struct Case {
        const char* name;
        std::function<bool(ScriptBudget&)> overrun;  // goes over one limit; false once stopped
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"actions",
         [](ScriptBudget& b) {
             // All kMaxActionsPerFrame single actions must be accepted, and only the one after
             // them is refused, so the limit itself is allowed.
             for (int i = 0; i < ScriptBudget::kMaxActionsPerFrame; ++i)
                 if (!b.countActions(1)) return true;  // stopped too early
             return b.countActions(1);
         },
         "A script ran too long and was stopped."},
        {"data",
         [](ScriptBudget& b) {
             // Spending exactly kMaxAllocationPerFrame passes; a single further unit crosses the
             // limit.
             if (!b.spend(ScriptBudget::kMaxAllocationPerFrame)) return true;
             return b.spend(1);
         },
         "A script built too much data in one frame and was stopped."},
        {"array slots", [](ScriptBudget& b) { return b.spendSlots(ScriptBudget::kMaxArraySlots + 1, 0); },
         "Script arrays grew too large; the script was stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BudgetFixture f;
        f.budget.startFrame();
        EXPECT_FALSE(c.overrun(f.budget));
        EXPECT_TRUE(f.budget.exceeded);
        ASSERT_EQ(f.warnings.size(), 1);
        EXPECT_EQ(f.warnings[0], QString::fromLatin1(c.warning));
        f.budget.stop(QStringLiteral("again"));
        EXPECT_EQ(f.warnings.size(), 1) << "a stopped frame is reported once";
        f.budget.startFrame();
        EXPECT_FALSE(f.budget.exceeded);
        EXPECT_TRUE(f.budget.countActions(1));
        EXPECT_TRUE(f.budget.spend(1));
    }
}

// Live data set through recount is not cleared by startFrame, unlike the per-frame counters. At
// kMaxLiveData it still passes, but one unit more warns once and leaves every later frame exceeded
// until reset.
TEST(ScriptBudget, KeepingTooMuchStopsScriptsForGoodUntilReset) {
    BudgetFixture f;
    f.budget.recount(0, ScriptBudget::kMaxLiveData);
    f.budget.startFrame();
    EXPECT_FALSE(f.budget.exceeded) << "exactly the limit is allowed";
    f.budget.recount(0, ScriptBudget::kMaxLiveData + 1);
    EXPECT_EQ(f.warnings, QStringList{QStringLiteral("The movie's scripts keep too much data; they were stopped.")});
    for (int frame = 0; frame < 3; ++frame) {
        f.budget.startFrame();
        EXPECT_TRUE(f.budget.exceeded);
    }
    f.budget.reset();
    f.budget.startFrame();
    EXPECT_FALSE(f.budget.exceeded);
}

TEST(ScriptBudget, CollectionFallsDueOnDataBuiltOrArraysAlive) {
    BudgetFixture f;
    EXPECT_FALSE(f.budget.collectionDue());
    // Data built over several frames adds up until a collection recounts it.
    const size_t share = ScriptBudget::kCollectAfter / 4 + 1;
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_FALSE(f.budget.collectionDue()) << frame;
        f.budget.startFrame();
        ASSERT_TRUE(f.budget.spend(share));
    }
    EXPECT_TRUE(f.budget.collectionDue());
    // A recount replaces the accumulated spending with the measured totals, here zero, so no
    // collection is due.
    f.budget.recount(0, 0);
    f.budget.startFrame();
    EXPECT_FALSE(f.budget.collectionDue());
    // More than half the array slots alive.
    ASSERT_TRUE(f.budget.spendSlots(ScriptBudget::kMaxArraySlots / 2 + 1, 0));
    EXPECT_TRUE(f.budget.collectionDue());
    EXPECT_TRUE(f.budget.slotsWouldOverflow(ScriptBudget::kMaxArraySlots / 2));
    f.budget.recount(10, 0);
    EXPECT_FALSE(f.budget.collectionDue());
    EXPECT_FALSE(f.budget.slotsWouldOverflow(ScriptBudget::kMaxArraySlots - 10));
}

// Objects made on a collector, remembered by name to see which survive.
struct Heap {
    Collector collector;
    std::map<QString, Object*> made;
    Object* make(const QString& name) {
        // The collector owns the object, while made keeps only a raw pointer, which is not used
        // again once a collection may have freed it.
        Object* o = collector.adopt(std::make_unique<Object>());
        made[name] = o;
        return o;
    }
};

// The test builds 11 objects. Eight are reachable: root, member, element, proto, onStack,
// function, scope and clipObject, found through properties, array elements, the proto link, a
// function's scope and a registered clip. The gone clip's object and the two-object loop reach
// nothing from a root, so they are freed even though the loop objects point at each other.
TEST(Collector, KeepsWhatRootsClipsStackAndScopesReachAndFreesTheRest) {
    Heap h;
    Object* root = h.make("root");
    Object* member = h.make("member");
    root->props[QStringLiteral("m")] = Value::object(member);
    Object* element = h.make("element");
    member->elements = {Value::object(element), Value::string(QStringLiteral("abcd"))};
    Object* proto = h.make("proto");
    element->proto = proto;
    Object* function = h.make("function");
    function->function = std::make_shared<swf::FunctionDef>();
    Object* scope = h.make("scope");
    function->function->scope = {scope};
    Object* onStack = h.make("onStack");
    onStack->props[QStringLiteral("f")] = Value::object(function);
    auto clip = std::make_shared<Clip>();
    clip->object = h.make("clipObject");
    h.collector.addClip(clip);
    auto goneClip = std::make_shared<Clip>();
    goneClip->object = h.make("goneClipObject");
    h.collector.addClip(goneClip);
    // With the last shared owner released, the collector no longer counts this clip's object as
    // reachable.
    goneClip.reset();
    Object* loopA = h.make("loopA");
    Object* loopB = h.make("loopB");
    loopA->props[QStringLiteral("b")] = Value::object(loopB);
    loopB->props[QStringLiteral("a")] = Value::object(loopA);

    ASSERT_EQ(h.collector.size(), 11u);
    // The roots include a null pointer and the stack a plain number; the collection must pass over
    // both.
    const Collector::Census census = h.collector.collect({root, nullptr}, {Value::object(onStack), Value::number(1)});
    EXPECT_EQ(h.collector.size(), 8u) << "the gone clip's object and the unreachable loop are freed";
    // What survives holds two variables ("m" and "f") and one array of two
    // elements, one of them a text of 4 characters.
    EXPECT_EQ(census.arraySlots, 2u);
    EXPECT_EQ(census.liveData, 2 * ScriptBudget::kVariableCost + 2 + 1 + 1 + 4);
}

TEST(Collector, CollectionFallsDueAsTheHeapGrowsAndTheHeapIsCapped) {
    Heap h;
    EXPECT_FALSE(h.collector.due());
    std::vector<Object*> kept;
    for (int i = 0; i < 20000; ++i) kept.push_back(h.collector.adopt(std::make_unique<Object>()));
    EXPECT_TRUE(h.collector.due());
    // After keeping 20000 survivors, the next collection is due only once the heap reaches 40000:
    // 19999 more objects are not enough, and the 20000th makes it due.
    h.collector.collect(kept, {});
    EXPECT_FALSE(h.collector.due()) << "the next collection waits for the heap to double";
    for (int i = 0; i < 19999; ++i) h.collector.adopt(std::make_unique<Object>());
    EXPECT_FALSE(h.collector.due());
    h.collector.adopt(std::make_unique<Object>());
    EXPECT_TRUE(h.collector.due());
    // clear empties the heap and also drops the raised threshold.
    h.collector.clear();
    EXPECT_FALSE(h.collector.due());
    EXPECT_EQ(h.collector.size(), 0u);
    while (!h.collector.full()) ASSERT_NE(h.collector.adopt(std::make_unique<Object>()), nullptr);
    EXPECT_EQ(h.collector.adopt(std::make_unique<Object>()), nullptr);
    EXPECT_EQ(h.collector.size(), Collector::kMaxObjects);
}

}  // namespace
