#pragma once
// The script heap and its collector: every object scripts make is owned
// here, and a mark-and-sweep pass between frames frees those that no root,
// clip or stacked value reaches any more.

#include <cstddef>
#include <memory>
#include <vector>

namespace swf {

struct Object;
struct Value;
class Clip;

class Collector {
public:
    static constexpr size_t kMaxObjects = 500000;

    // What the objects still alive hold, counted by a collection.
    struct Census {
        size_t arraySlots = 0;  // elements of all arrays
        size_t liveData = 0;    // text, elements and variables, in characters
    };

    Collector();
    ~Collector();

    // Takes ownership of a new object; null when the heap is full.
    Object* adopt(std::unique_ptr<Object> object);
    bool full() const { return heap_.size() >= kMaxObjects; }
    size_t size() const { return heap_.size(); }
    // True once enough objects were made since the last collection.
    bool due() const { return heap_.size() >= threshold_; }
    // Every clip made: a clip's object stays alive as long as the clip.
    void addClip(const std::shared_ptr<Clip>& clip) { clips_.push_back(clip); }
    // Frees the objects that `roots`, the clips alive and `stack` do not
    // reach. Only between frames: no script may be running.
    Census collect(const std::vector<Object*>& roots, const std::vector<Value>& stack);
    // Frees everything.
    void clear();

private:
    static constexpr size_t kFirstThreshold = 20000;
    std::vector<std::unique_ptr<Object>> heap_;
    std::vector<std::weak_ptr<Clip>> clips_;
    size_t threshold_ = kFirstThreshold;
};

}  // namespace swf
