#pragma once
// The player's inner types: AVM1 values and objects, clips (display objects
// with their timelines), and PlayerImpl, which runs timelines and scripts.

#include "swf/movie.h"
#include "swf/player.h"
#include "swf/render.h"

#include "collector.h"
#include "scriptbudget.h"

#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace swf {

class PlayerImpl;
class Clip;
struct Object;

// ---- values ---------------------------------------------------------------

struct Value {
    enum class Type : uint8_t { Undefined, Null, Bool, Number, String, Object };
    Type type = Type::Undefined;
    bool b = false;
    double n = 0;
    QString s;
    Object* o = nullptr;

    static Value undefined() { return {}; }
    static Value null() {
        Value v;
        v.type = Type::Null;
        return v;
    }
    static Value boolean(bool x) {
        Value v;
        v.type = Type::Bool;
        v.b = x;
        return v;
    }
    static Value number(double x) {
        Value v;
        v.type = Type::Number;
        v.n = x;
        return v;
    }
    static Value string(QString x) {
        Value v;
        v.type = Type::String;
        v.s = std::move(x);
        return v;
    }
    static Value object(Object* x) {
        if (!x) return null();
        Value v;
        v.type = Type::Object;
        v.o = x;
        return v;
    }
    bool isUndefined() const { return type == Type::Undefined; }
    bool isNullish() const { return type == Type::Undefined || type == Type::Null; }
    bool isObject() const { return type == Type::Object && o; }
};

// Number to text as AVM1 prints it (15 significant digits, "1e+21").
QString numberToString(double value);
// Text to number; `version` < 5 gives 0 for text that is not a number.
double stringToNumber(const QString& text, int version);

struct FunctionDef {
    QString name;
    std::vector<QString> params;
    std::vector<int> paramRegisters;  // DefineFunction2: register per parameter, 0 = none
    int registerCount = 0;
    uint16_t flags = 0;  // DefineFunction2 preload/suppress flags
    bool isFunction2 = false;
    std::shared_ptr<const QByteArray> code;
    size_t start = 0, end = 0;
    std::vector<QString> constantPool;
    std::vector<Object*> scope;  // the scope chain where it was defined
    std::weak_ptr<Clip> clip;    // the timeline it was defined on
};

using NativeFunction = std::function<Value(PlayerImpl&, const Value& self, std::vector<Value>& args)>;

struct Object {
    enum class Kind { Plain, Array, Function, Native, Clip };
    Kind kind = Kind::Plain;
    // Own properties, keyed by PlayerImpl::key(name).
    std::map<QString, Value> props;
    std::vector<QString> order;  // property names in insertion order (for enumeration)
    Object* proto = nullptr;
    std::vector<Value> elements;  // Array
    std::shared_ptr<FunctionDef> function;
    NativeFunction native;
    std::weak_ptr<Clip> clip;  // Clip

    const Value* own(const QString& key) const {
        auto it = props.find(key);
        return it == props.end() ? nullptr : &it->second;
    }
};

// ---- clips ----------------------------------------------------------------

class Clip : public std::enable_shared_from_this<Clip> {
public:
    PlayerImpl* player = nullptr;
    std::weak_ptr<Clip> parentRef;  // empty for the root and for removed clips
    Clip* parent() const { return parentRef.lock().get(); }
    const CharacterDef* character = nullptr;     // null for the root
    std::shared_ptr<CharacterDef> ownCharacter;  // a picture loaded into the clip
    const Timeline* timeline = nullptr;          // root and sprites
    int depth = 0;
    QString name;
    Matrix matrix;
    ColorTransform colorTransform;
    int clipDepth = 0;
    double ratio = 0;
    bool visible = true;
    int placeFrame = 0;  // the parent's frame that placed it
    bool isRoot = false;
    std::vector<ClipActionRecord> clipActions;

    std::map<int, std::shared_ptr<Clip>> children;  // by depth
    int currentFrame = 0;                           // 1-based; 0 before the first frame ran
    bool playing = true;
    bool initialized = false;  // its load event has been raised
    bool removed = false;
    int nesting = 0;           // how deep below the root
    Object* object = nullptr;  // its AVM1 object (variables)

    bool isSprite() const { return timeline != nullptr && !ownCharacter; }
    Clip* root() {
        Clip* c = this;
        while (Clip* up = c->parent()) c = up;
        return c;
    }
    // Flash 8 display state: filters, blend mode, bitmap caching, smoothing
    // of a loaded picture, and what scripts drew with the drawing API.
    std::vector<Filter> filters;
    BlendMode blendMode = BlendMode::Normal;
    bool cacheAsBitmap = false;
    bool forceSmoothing = false;
    std::shared_ptr<struct DrawingState> drawing;
    std::optional<QString> text;  // a text field's text set by a script
    Clip* childByName(const QString& childName, bool caseSensitive) const;
    QString targetPath() const;  // "_level0.a.b"
    QString slashPath() const;   // "/a/b"
};

// What the drawing API has drawn into a clip: the finished parts, the open
// fill and line (drawn as if finished), the pen, and the shape made from them
// (rebuilt after every change).
struct DrawingState {
    std::vector<DrawingPart> parts;
    std::optional<DrawingPart> fill;       // between beginFill and endFill
    std::vector<DrawingPart> fillLines;    // lines drawn while the fill is open
    std::optional<DrawingPart> lineStyle;  // the current line style, path empty
    QPainterPath line;                     // the open line, in twips
    QPointF pen;                           // twips
    QPointF contourStart;                  // where the open fill's contour began
    std::shared_ptr<const CharacterDef> shape;
    bool dirty = false;  // shape is out of date
};

// The shape of what was drawn, made afresh after a change (builtins/drawing.cpp).
std::shared_ptr<const CharacterDef> drawingShapeOf(DrawingState& drawing);

// ---- the player -----------------------------------------------------------

struct QueuedAction {
    std::weak_ptr<Clip> clip;
    std::shared_ptr<const QByteArray> code;
    bool isUnload = false;
    std::shared_ptr<Clip> keepAlive;
};

class PlayerImpl {
public:
    PlayerImpl();
    ~PlayerImpl();

    // Limits.
    static constexpr int kMaxCallDepth = 64;
    static constexpr int kMaxNesting = 64;
    static constexpr size_t kMaxClips = 20000;
    static constexpr size_t kMaxStack = 100000;

    void load(std::shared_ptr<Movie> movie, const QString& baseFolder);
    void clear();

    // Timelines.
    void tick(bool forceRootAdvance = false);
    void runClipFrame(Clip& clip);  // events + advance when playing
    void advance(Clip& clip);       // next frame or loop
    void runFrameTags(Clip& clip, int frameIndex, bool displayOnly, bool actionsOnly);
    void gotoFrame(Clip& clip, int frame, bool stop);
    void place(Clip& parent, const PlaceRecord& place, int frame);
    std::shared_ptr<Clip> instantiate(Clip& parent, const PlaceRecord& place, int frame);
    void applyPlace(Clip& clip, const PlaceRecord& place);
    void removeChild(Clip& parent, int depth);
    void markRemoved(Clip& clip);
    void queueClipEvent(Clip& clip, uint32_t event);
    void queueActions(Clip& clip, std::shared_ptr<const QByteArray> code, bool isUnload = false);
    void runActionQueue();
    void performPendingLoads();

    // Rendering.
    RenderNode buildNode(const Clip& clip) const;
    Rect clipBounds(const Clip& clip) const;                        // in the parent's space
    QString fieldText(const Clip& clip, const EditTextDef& field);  // what a text field shows

    // Scripts (avm1.cpp).
    void runActions(Clip& clip, const std::shared_ptr<const QByteArray>& code);
    Value callFunction(const Value& function, const Value& self, std::vector<Value>& args);
    QString toString(const Value& v);
    double toNumber(const Value& v);
    bool toBoolean(const Value& v);
    Value toPrimitive(const Value& v);
    QString key(const QString& name) const { return caseSensitive ? name : name.toLower(); }
    Object* newObject(Object::Kind kind = Object::Kind::Plain, Object* proto = nullptr);
    Object* newArray(std::vector<Value> elements = {});
    Object* newNative(NativeFunction fn);
    Value getMember(const Value& object, const QString& name);
    void setMember(const Value& object, const QString& name, const Value& value);
    bool deleteProperty(Object* object, const QString& name);
    Value getClipProperty(Clip& clip, int index);
    void setClipProperty(Clip& clip, int index, const Value& value);
    static int propertyIndex(const QString& name);  // -1 if not a clip property
    Clip* resolveTarget(Clip* start, const QString& path);
    std::pair<Clip*, QString> splitVariablePath(Clip* start, const QString& path);
    Value getVariablePath(Clip* start, const QString& path, bool* found = nullptr);
    void setVariablePath(Clip* start, const QString& path, const Value& value);
    // The prototypes, the global object and the built-in classes
    // (builtins.cpp, one registration unit per class in builtins/).
    void initGlobals();
    // The clip properties blendMode, filters, cacheAsBitmap and
    // forceSmoothing (display.cpp).
    bool getDisplayProperty(Clip& clip, const QString& name, Value& out);
    bool setDisplayProperty(Clip& clip, const QString& name, const Value& value);
    std::vector<Object*> extraRoots;        // built-in objects kept whatever scripts do
    std::array<Object*, 8> filterProtos{};  // by Filter::Type
    void trace(const QString& text);
    void warn(const QString& text);
    void fsCommand(const QString& command, const QString& args);
    void getUrl(Clip* base, const QString& url, const QString& target, int flags);

    // State.
    std::shared_ptr<Movie> movie;
    QString baseFolder;
    std::shared_ptr<Clip> root;
    std::deque<std::weak_ptr<Clip>> execList;  // newest first
    std::deque<QueuedAction> queue;
    std::vector<Value> stack;               // shared by every block of a frame
    std::vector<QString> lastConstantPool;  // a block without its own pool uses the last one
    Collector collector;                    // the script heap
    // Frees the objects no clip, built-in or stacked value reaches. Only
    // between frames: no script may be running.
    void collectGarbage();
    Object* global = nullptr;
    Object* objectProto = nullptr;
    Object* arrayProto = nullptr;
    Object* functionProto = nullptr;
    Object* clipProto = nullptr;
    Object* stringProto = nullptr;
    int version = 10;
    bool caseSensitive = true;
    ScriptBudget budget;
    bool spend(size_t units) { return budget.spend(units); }  // in characters
    bool spendSlots(size_t count) { return budget.spendSlots(count, sizeof(Value) / 2); }
    QString joinElements(const std::vector<Value>& elements, const QString& separator);
    // Collects when due, then resets the per-frame limits before a frame's
    // scripts.
    void startFrameBudget();
    std::vector<const QByteArray*> initActionsDone;  // DoInitAction blocks run once
    bool quit = false;                               // the movie asked to quit (sticky)
    bool quitPending = false;                        // stop running queued blocks this frame
    int instanceCounter = 0;
    int callDepth = 0;
    size_t clipCount = 0;
    qint64 startTime = 0;

    struct PendingLoad {
        std::weak_ptr<Clip> target;
        QString url;
        bool variables = false;
    };
    std::vector<PendingLoad> pendingLoads;

    std::function<void(const QString&)> onTrace;
    std::function<void(const QString&, const QString&)> onFsCommand;
    std::function<void(const QString&)> onWarning;
};

}  // namespace swf
