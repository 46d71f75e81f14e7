// Mark and sweep over the script heap, and the census of what survives.

#include "collector.h"

#include "runtime.h"
#include "scriptbudget.h"

#include <algorithm>
#include <unordered_set>

namespace swf {

Collector::Collector() = default;
Collector::~Collector() = default;

// The unique_ptr parameter owns the object, so when the heap already holds kMaxObjects (500000) it
// is destroyed on return and the caller gets null. Otherwise the returned pointer stays valid
// until a collection finds it unreachable or clear() runs.
Object* Collector::adopt(std::unique_ptr<Object> object) {
    if (full()) return nullptr;
    heap_.push_back(std::move(object));
    return heap_.back().get();
}

// Resetting the threshold makes due() wait again for 20000 objects, whatever the size before the
// clear.
void Collector::clear() {
    heap_.clear();
    clips_.clear();
    threshold_ = kFirstThreshold;
}

Collector::Census Collector::collect(const std::vector<Object*>& roots, const std::vector<Value>& stack) {
    // Mark from the roots: built-ins, every clip still alive, the stack.
    std::unordered_set<Object*> marked;
    // An explicit work list instead of recursion keeps long chains of objects from deepening the
    // call stack. The marked set stops cycles and objects reached twice from being traced again.
    std::vector<Object*> work;
    auto mark = [&](Object* o) {
        if (o && marked.insert(o).second) work.push_back(o);
    };
    auto markValue = [&](const Value& v) {
        if (v.isObject()) mark(v.o);
    };
    for (Object* o : roots) mark(o);
    // Dropping expired clips here keeps clips_ from growing with every clip ever made. Each clip
    // still alive keeps its object as a root.
    clips_.erase(std::remove_if(clips_.begin(), clips_.end(), [](const std::weak_ptr<Clip>& w) { return w.expired(); }),
                 clips_.end());
    for (const auto& weak : clips_)
        if (auto clip = weak.lock()) mark(clip->object);
    for (const Value& v : stack) markValue(v);
    while (!work.empty()) {
        Object* o = work.back();
        work.pop_back();
        mark(o->proto);
        for (const auto& [k, v] : o->props) markValue(v);
        for (const Value& v : o->elements) markValue(v);
        if (o->function)
            for (Object* scope : o->function->scope) mark(scope);
    }
    // Destroying the unique_ptr frees each unmarked object, so any raw pointer a running script
    // still held would dangle.
    heap_.erase(std::remove_if(heap_.begin(), heap_.end(),
                               [&](const std::unique_ptr<Object>& o) { return !marked.count(o.get()); }),
                heap_.end());
    Census census;
    auto textOf = [](const Value& v) { return v.type == Value::Type::String ? static_cast<size_t>(v.s.size()) : 0; };
    for (const auto& o : heap_) {
        census.arraySlots += o->elements.size();
        // Each variable costs kVariableCost plus its name and string length, and each element
        // costs 1 plus its string length. For example, one variable "ab" holding "xyz" and two
        // numeric elements come to kVariableCost + 2 + 3 + 2.
        census.liveData += o->props.size() * ScriptBudget::kVariableCost + o->elements.size();
        for (const auto& [k, v] : o->props) census.liveData += static_cast<size_t>(k.size()) + textOf(v);
        for (const Value& v : o->elements) census.liveData += textOf(v);
    }
    for (const auto& weak : clips_)
        if (auto clip = weak.lock(); clip && clip->text) census.liveData += static_cast<size_t>(clip->text->size());
    // The next collection is due when the heap doubles what survived, never below 20000. For
    // example, 15000 survivors give 30000, and 4000 give 20000.
    threshold_ = std::max<size_t>(kFirstThreshold, heap_.size() * 2);
    return census;
}

}  // namespace swf
