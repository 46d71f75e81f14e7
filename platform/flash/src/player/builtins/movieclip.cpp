// MovieClip: MovieClip.prototype's methods. Timeline control, loading, depths,
// new clips made empty or from an exported sprite, the drawing API
// (drawing.cpp) and hitTest, defined in that order.

#include "builtins.h"

namespace swf::builtins {

namespace {

// The empty sprite that createEmptyMovieClip instantiates.
const SpriteDef& emptySprite() {
    // Built once on first use as a default SpriteDef with only timeline.complete set. Every
    // createEmptyMovieClip clip points at this single static instance.
    static const SpriteDef sprite = [] {
        SpriteDef s;
        s.timeline.complete = true;
        return s;
    }();
    return sprite;
}

// gotoAndPlay and gotoAndStop: to a frame given by number or label.
NativeFunction gotoMethod(bool play) {
    // String arguments that parse as integers after trimming, such as " 5 ", are frame numbers;
    // any other string is looked up as a label. A number is clamped to ±1e9 before the int cast,
    // and NaN becomes 0.
    return [play](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip || !clip->isSprite() || args.empty()) return Value();
        int frame = 0;
        if (args[0].type == Value::Type::String) {
            bool ok = false;
            frame = args[0].s.trimmed().toInt(&ok);
            if (!ok) frame = clip->timeline->frameOfLabel(args[0].s);
        } else {
            const double n = p.toNumber(args[0]);
            frame = std::isnan(n) ? 0 : static_cast<int>(std::clamp(n, -1e9, 1e9));
        }
        // Frames below 1 are ignored, including 0, NaN and negatives.
        if (frame < 1) return Value();
        // The third argument is true for gotoAndStop. The playing flag is set after the jump for
        // gotoAndPlay.
        p.gotoFrame(*clip, frame, !play);
        if (play) clip->playing = true;
        return Value();
    };
}

void defineTimelineMethods(PlayerImpl& p, Object* proto) {
    define(p, proto, "gotoAndPlay", gotoMethod(true));
    define(p, proto, "gotoAndStop", gotoMethod(false));
    define(p, proto, "play", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (auto clip = clipOf(self)) clip->playing = true;
        return Value();
    });
    define(p, proto, "stop", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (auto clip = clipOf(self)) clip->playing = false;
        return Value();
    });
    define(p, proto, "nextFrame", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        // Asks gotoFrame for currentFrame + 1 with stop set. There is no upper-bound check here.
        if (auto clip = clipOf(self)) p.gotoFrame(*clip, clip->currentFrame + 1, true);
        return Value();
    });
    define(p, proto, "prevFrame", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        // Clamped to frame 1, so on frame 1 it jumps to frame 1 again.
        if (auto clip = clipOf(self)) p.gotoFrame(*clip, std::max(1, clip->currentFrame - 1), true);
        return Value();
    });
}

// loadMovie and loadVariables queue the load; the player does it once the
// frame's scripts have run.
void defineLoadingMethods(PlayerImpl& p, Object* proto) {
    define(p, proto, "loadMovie", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        // Requests beyond ScriptBudget::kMaxPendingLoads are dropped. The third field is false
        // here and true for loadVariables.
        if (clip && !args.empty() && p.pendingLoads.size() < ScriptBudget::kMaxPendingLoads)
            p.pendingLoads.push_back({clip, p.toString(args[0]), false});
        return Value();
    });
    define(p, proto, "loadVariables", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (clip && !args.empty() && p.pendingLoads.size() < ScriptBudget::kMaxPendingLoads)
            p.pendingLoads.push_back({clip, p.toString(args[0]), true});
        return Value();
    });
    // Both report 1, so a preloader comparing loaded to total sees the load as done.
    define(p, proto, "getBytesLoaded", [](PlayerImpl&, const Value&, std::vector<Value>&) { return Value::number(1); });
    define(p, proto, "getBytesTotal", [](PlayerImpl&, const Value&, std::vector<Value>&) { return Value::number(1); });
}

void defineDepthMethods(PlayerImpl& p, Object* proto) {
    define(p, proto, "getDepth", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        auto clip = clipOf(self);
        // Internal depths are script depths plus 16384, so internal 16389 reads back as 5.
        return clip ? Value::number(clip->depth - 16384) : Value();
    });
    define(p, proto, "removeMovieClip", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        auto clip = clipOf(self);
        // Only clips at script depth 0 or above can be removed. Clips at negative script depths
        // stay.
        if (clip && clip->parent() && clip->depth >= 16384) p.removeChild(*clip->parent(), clip->depth);
        return Value();
    });
    define(p, proto, "swapDepths", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        Clip* parent = clip ? clip->parent() : nullptr;
        if (!parent || args.empty()) return Value();
        int depth = 0;
        // The target is either a sibling clip, whose depth is taken, or a number. A clip with a
        // different parent makes the call a no-op.
        if (auto other = clipOf(args[0])) {
            if (other->parent() != parent) return Value();
            depth = other->depth;
        } else {
            const double n = p.toNumber(args[0]);
            if (std::isnan(n)) return Value();
            // The number is clamped to the script range and then offset, so swapDepths(5) targets
            // internal depth 16389.
            depth = static_cast<int>(std::clamp(n, -16384.0, 2130690045.0)) + 16384;
        }
        if (depth == clip->depth) return Value();
        // Holding this shared_ptr keeps the clip alive across the erase of its map entry below.
        auto self_ = parent->children[clip->depth];
        auto it = parent->children.find(depth);
        std::shared_ptr<Clip> other = it == parent->children.end() ? nullptr : it->second;
        // The old slot is erased first and then refilled by the displaced clip, if any. With no
        // occupant at the target, the old slot stays empty.
        parent->children.erase(clip->depth);
        if (other) {
            other->depth = clip->depth;
            parent->children[other->depth] = other;
        }
        clip->depth = depth;
        parent->children[depth] = self_;
        // Marks the clip as script-placed, as createEmptyMovieClip does, so a timeline rebuild
        // leaves it alone.
        clip->placeFrame = 0x7FFFFFFF;
        return Value();
    });
}

void defineNewClipMethods(PlayerImpl& p, Object* proto) {
    // createEmptyMovieClip(name, depth): an empty sprite at that depth,
    // replacing what is there; the new clip's object is returned.
    define(p, proto, "createEmptyMovieClip", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto parent = clipOf(self);
        if (!parent || !parent->isSprite() || args.size() < 2) return Value();
        const double n = p.toNumber(args[1]);
        if (std::isnan(n)) return Value();
        // For example, depth 10 becomes internal 16394.
        const int depth = static_cast<int>(std::clamp(n, -16384.0, 2130690045.0)) + 16384;
        // Whatever is at that depth is removed before the limits below are checked.
        p.removeChild(*parent, depth);
        PlaceRecord place;
        place.depth = depth;
        place.name = p.toString(args[0]);
        const SpriteDef& sprite = emptySprite();
        // The nesting depth and total clip count are capped; past either limit the call returns
        // undefined.
        if (parent->nesting + 1 > PlayerImpl::kMaxNesting || p.clipCount >= PlayerImpl::kMaxClips) return Value();
        auto clip = std::make_shared<Clip>();
        clip->player = &p;
        clip->parentRef = parent;
        clip->character = &sprite;
        clip->timeline = &sprite.timeline;
        clip->depth = depth;
        clip->placeFrame = 0x7FFFFFFF;  // made by a script: a timeline rebuild leaves it alone
        clip->nesting = parent->nesting + 1;
        clip->name = *place.name;
        clip->currentFrame = 1;
        clip->initialized = true;
        // The script object uses clipProto and links back to the clip through object->clip.
        clip->object = p.newObject(Object::Kind::Clip, p.clipProto);
        if (clip->object) clip->object->clip = clip;
        parent->children[depth] = clip;
        // Registers the clip with the collector and counts it toward kMaxClips.
        p.collector.addClip(clip);
        ++p.clipCount;
        return Value::object(clip->object);
    });

    // attachMovie(exported name, instance name, depth[, init object]): a new
    // instance of an exported sprite at that depth, replacing what is there.
    define(p, proto, "attachMovie", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto parent = clipOf(self);
        if (!parent || !parent->isSprite() || args.size() < 3 || !p.movie) return Value();
        // The export is looked up by the lower-cased name given.
        const auto exported = p.movie->exports.find(p.toString(args[0]).toLower());
        if (exported == p.movie->exports.end()) return Value();
        const CharacterDef* def = p.movie->dictionary.find(exported->second);
        const double n = p.toNumber(args[2]);
        // The export must be a Sprite and the depth must be a number; otherwise the result is
        // undefined.
        if (!def || def->kind() != CharacterKind::Sprite || std::isnan(n)) return Value();
        PlaceRecord place;
        place.depth = static_cast<int>(std::clamp(n, -16384.0, 2130690045.0)) + 16384;
        place.characterId = exported->second;
        place.name = p.toString(args[1]);
        p.removeChild(*parent, place.depth);
        // Instantiated with the same 0x7FFFFFFF script-placed mark.
        auto clip = p.instantiate(*parent, place, 0x7FFFFFFF);
        if (!clip || !clip->object) return Value();
        const Value init = arg(args, 3);
        // The init object's own properties are copied onto the new clip in their insertion order.
        if (init.isObject())
            for (const QString& key : init.o->order)
                if (const Value* v = init.o->own(key)) p.setMember(Value::object(clip->object), key, *v);
        return Value::object(clip->object);
    });
    define(p, proto, "getNextHighestDepth", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        auto clip = clipOf(self);
        if (!clip) return Value();
        int next = 0;
        // Gives the highest script depth plus one, never below 0. Children at script depths 0 and
        // 3 give 4, and no children or only negative depths give 0.
        for (const auto& [depth, child] : clip->children) next = std::max(next, depth - 16384 + 1);
        return Value::number(next);
    });
}

}  // namespace

void registerMovieClip(PlayerImpl& p) {
    Object* proto = p.clipProto;
    defineTimelineMethods(p, proto);
    defineLoadingMethods(p, proto);
    defineDepthMethods(p, proto);
    defineNewClipMethods(p, proto);
    registerDrawingApi(p);
    // Always false, whatever the arguments.
    define(p, proto, "hitTest", [](PlayerImpl&, const Value&, std::vector<Value>&) { return Value::boolean(false); });
}

}  // namespace swf::builtins
