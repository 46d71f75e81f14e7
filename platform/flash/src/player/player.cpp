// Timelines and the display list: frame advance, placement, removal, gotos
// (with the display list rebuilt the way a Flash player does), the order in
// which clips run their frames, and the render tree.

#include "runtime.h"

#include "swf/hostfiles.h"

#include "pm/jpegcodec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace swf {

// ---- Clip -----------------------------------------------------------------

Clip* Clip::childByName(const QString& childName, bool caseSensitive) const {
    // The lowest depth wins when names repeat.
    for (const auto& [d, child] : children)
        if (child->name.compare(childName, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
            return child.get();
    return nullptr;
}

// A clip with no parent that is not the root (one already detached from the display list) yields
// just its own name. Root → "a" → "b" gives "_level0.a.b".
QString Clip::targetPath() const {
    if (!parent()) return isRoot ? QStringLiteral("_level0") : name;
    return parent()->targetPath() + QLatin1Char('.') + name;
}

// Under the root no second slash is added, so root → "a" → "b" gives "/a/b" rather than "//a/b".
QString Clip::slashPath() const {
    if (!parent()) return isRoot ? QStringLiteral("/") : QLatin1Char('/') + name;
    const QString up = parent()->slashPath();
    return (up == QLatin1String("/") ? up : up + QLatin1Char('/')) + name;
}

// ---- PlayerImpl: lifetime -------------------------------------------------

PlayerImpl::PlayerImpl() {
    // Routes the budget's warnings through warn(), so they reach the same handler as the player's
    // own warnings.
    budget.warn = [this](const QString& text) { warn(text); };
}
PlayerImpl::~PlayerImpl() { clear(); }

// The queue can hold strong references to unloading clips, so it is emptied before the root goes.
// The prototype and global pointers point into the heap that collector.clear() frees, so they are
// nulled after it.
void PlayerImpl::clear() {
    queue.clear();
    execList.clear();
    pendingLoads.clear();
    stack.clear();
    root.reset();
    collector.clear();
    global = objectProto = arrayProto = functionProto = clipProto = stringProto = nullptr;
    extraRoots.clear();
    filterProtos = {};
    movie.reset();
    clipCount = 0;
    initActionsDone.clear();
    budget.reset();
    quit = false;
    quitPending = false;
}

void PlayerImpl::load(std::shared_ptr<Movie> m, const QString& folder) {
    clear();
    movie = std::move(m);
    baseFolder = folder;
    version = movie->version;
    // Names compare case-insensitively before SWF version 7 and exactly from version 7 on.
    caseSensitive = version >= 7;
    startTime = QDateTime::currentMSecsSinceEpoch();
    initGlobals();
    root = std::make_shared<Clip>();
    root->player = this;
    root->isRoot = true;
    root->timeline = &movie->root;
    root->name = QString();
    root->object = newObject(Object::Kind::Clip, clipProto);
    root->object->clip = root;
    clipCount = 1;
    // Registering the root with the collector is what keeps the root's object from being swept
    // while the root exists.
    execList.push_front(root);
    collector.addClip(root);
}

// ---- frames -----------------------------------------------------------------

void PlayerImpl::startFrameBudget() {
    // A collection runs only at callDepth 0, as collect() requires; when a script is on the call
    // stack it waits for a later frame.
    if ((collector.due() || budget.collectionDue()) && callDepth == 0) collectGarbage();
    budget.startFrame();
    quitPending = false;
}

void PlayerImpl::tick(bool forceRootAdvance) {
    if (!root) return;
    startFrameBudget();
    // Clips placed while this runs have run their first frame already; they
    // are not in the snapshot.
    const std::vector<std::weak_ptr<Clip>> snapshot(execList.begin(), execList.end());
    // The snapshot holds weak pointers, so a clip removed by an earlier clip's frame in this pass
    // is skipped rather than run.
    for (const auto& weak : snapshot) {
        auto clip = weak.lock();
        if (!clip || clip->removed) continue;
        // When forced, a stopped root still advances one frame with its enterFrame queued;
        // Player::gotoFrame uses this to step to the next frame.
        if (forceRootAdvance && clip == root && !root->playing) {
            queueClipEvent(*clip, kEventEnterFrame);
            advance(*clip);
        } else {
            runClipFrame(*clip);
        }
    }
    execList.erase(std::remove_if(execList.begin(), execList.end(),
                                  [](const std::weak_ptr<Clip>& w) {
                                      auto c = w.lock();
                                      return !c || c->removed;
                                  }),
                   execList.end());
    // All clips advance first, and only then do the queued scripts run. Loads run after the
    // scripts, so a load a script asks for this tick is done in the same tick.
    runActionQueue();
    performPendingLoads();
}

void PlayerImpl::runClipFrame(Clip& clip) {
    if (clip.removed) return;
    if (!clip.initialized) {
        clip.initialized = true;
        // A clip's first run queues its load handlers instead of enterFrame.
        queueClipEvent(clip, kEventLoad);
    } else {
        queueClipEvent(clip, kEventEnterFrame);
    }
    if (clip.playing) advance(clip);
}

void PlayerImpl::advance(Clip& clip) {
    if (!clip.isSprite()) return;
    const int count = static_cast<int>(clip.timeline->frames.size());
    if (count == 0) return;
    if (clip.currentFrame < count) {
        ++clip.currentFrame;
        runFrameTags(clip, clip.currentFrame - 1, false, false);
    } else if (clip.timeline->loops() && count > 1) {
        gotoFrame(clip, 1, false);
    }
}

void PlayerImpl::runFrameTags(Clip& clip, int frameIndex, bool displayOnly, bool actionsOnly) {
    const Timeline* timeline = clip.timeline;
    if (!timeline || frameIndex < 0 || frameIndex >= static_cast<int>(timeline->frames.size())) return;
    // Keep the clip alive while its tags run (a tag may remove its parent).
    auto keep = clip.shared_from_this();
    for (const ControlTag& tag : timeline->frames[static_cast<size_t>(frameIndex)].tags) {
        // The tags left over stop when a tag removed this clip; the root keeps running its frame.
        if (clip.removed && !clip.isRoot) break;
        switch (tag.kind) {
        case ControlTag::Kind::Place:
            if (!actionsOnly) place(clip, tag.place, frameIndex + 1);
            break;
        case ControlTag::Kind::Remove:
            if (!actionsOnly) removeChild(clip, tag.depth);
            break;
        case ControlTag::Kind::DoAction:
            if (!displayOnly) queueActions(clip, tag.actions);
            break;
        case ControlTag::Kind::InitAction:
            // Init actions run once per action block for as long as the movie is loaded,
            // recognised by the block's address. clear() forgets them.
            if (!displayOnly &&
                std::find(initActionsDone.begin(), initActionsDone.end(), tag.actions.get()) == initActionsDone.end()) {
                initActionsDone.push_back(tag.actions.get());
                queueActions(clip, tag.actions);
            }
            break;
        }
    }
}

namespace {

// One pending placement per depth for a goto. frame is the frame on which the character was last
// newly placed, and it becomes the new clip's placeFrame.
struct GotoCommand {
    PlaceRecord place;
    int frame = 0;
};

void mergePlace(PlaceRecord& into, const PlaceRecord& next) {
    // A fresh placement, or a move that names a character, replaces the character and clip
    // actions. Every other field is overlaid only when the later record has it.
    if (!next.move || next.characterId) {
        into.move = next.move;
        into.characterId = next.characterId;
        into.clipActions = next.clipActions;
    }
    if (next.matrix) into.matrix = next.matrix;
    if (next.colorTransform) into.colorTransform = next.colorTransform;
    if (next.ratio) into.ratio = next.ratio;
    if (next.name) into.name = next.name;
    if (next.clipDepth) into.clipDepth = next.clipDepth;
    if (next.visible) into.visible = next.visible;
}

}  // namespace

void PlayerImpl::gotoFrame(Clip& clip, int frame, bool stop) {
    if (stop) clip.playing = false;
    if (!clip.isSprite()) return;
    const Timeline& timeline = *clip.timeline;
    const int available = static_cast<int>(timeline.frames.size());
    if (available == 0) return;
    // shownFrames, when set, caps how far a goto may reach even if more frames were parsed.
    const int last = timeline.shownFrames > 0 ? std::min(timeline.shownFrames, available) : available;
    frame = std::clamp(frame, 1, last);
    // A goto to the current frame does nothing and reruns none of its scripts.
    if (frame == clip.currentFrame) return;
    auto keep = clip.shared_from_this();

    const bool rewind = frame < clip.currentFrame;
    if (rewind) {
        // Objects placed after the target frame go; the rest stay and are
        // reused when the replay places the same character at their depth.
        std::vector<int> depths;
        for (const auto& [depth, child] : clip.children)
            if (child->placeFrame > frame) depths.push_back(depth);
        for (int depth : depths) removeChild(clip, depth);
        // The replay starts again from frame 1 over the children that remain.
        clip.currentFrame = 0;
    }

    std::vector<GotoCommand> commands;
    // Placements are gathered rather than applied. An object placed and then removed between the
    // start and the target is never created, and a later move is merged into the earlier
    // placement.
    for (int f = clip.currentFrame + 1; f <= frame; ++f) {
        clip.currentFrame = f;
        for (const ControlTag& tag : timeline.frames[static_cast<size_t>(f - 1)].tags) {
            if (tag.kind == ControlTag::Kind::Place) {
                PlaceRecord place = tag.place;
                // A new placement that may reuse a surviving object gives it the identity matrix,
                // no colour transform and ratio 0 unless the record says otherwise.
                if (rewind && !place.move && place.characterId) {
                    // A reused object is reset to the placement's values.
                    if (!place.matrix) place.matrix = Matrix();
                    if (!place.colorTransform) place.colorTransform = ColorTransform();
                    if (!place.ratio) place.ratio = 0.0;
                }
                auto it = std::find_if(commands.begin(), commands.end(),
                                       [&](const GotoCommand& c) { return c.place.depth == place.depth; });
                if (it == commands.end()) {
                    commands.push_back({place, f});
                } else {
                    if (!place.move || place.characterId) it->frame = f;
                    mergePlace(it->place, place);
                }
            } else if (tag.kind == ControlTag::Kind::Remove) {
                commands.erase(std::remove_if(commands.begin(), commands.end(),
                                              [&](const GotoCommand& c) { return c.place.depth == tag.depth; }),
                               commands.end());
                // Going forward, an object that existed before the goto goes at once.
                if (!rewind) removeChild(clip, tag.depth);
            }
        }
        // Stops replaying if removing a child on the way removed this clip too.
        if (clip.removed && !clip.isRoot) return;
    }

    // An object at the depth is kept when the character matches or the command is a move. A shape
    // or text switches character in place, and a sprite keeps its own. A different character in a
    // fresh placement replaces the object.
    auto runCommand = [&](const GotoCommand& command) {
        const PlaceRecord& place = command.place;
        auto it = clip.children.find(place.depth);
        Clip* existing = it == clip.children.end() ? nullptr : it->second.get();
        if (existing) {
            const bool sameCharacter =
                place.characterId == 0 || (existing->character && existing->character->id == place.characterId);
            if (sameCharacter || place.move) {
                if (!sameCharacter) {
                    const CharacterDef* def = movie->dictionary.find(place.characterId);
                    if (def && def->kind() != CharacterKind::Sprite && !existing->isSprite()) existing->character = def;
                }
                applyPlace(*existing, place);
                return;
            }
            removeChild(clip, place.depth);
        }
        if (place.characterId) instantiate(clip, place, command.frame);
    };
    // Objects from frames before the target are settled first. Then the target frame's scripts are
    // queued, and only then are its own placements made. This way a sprite placed on the target
    // frame queues its first frame's scripts after its parent's.
    for (const auto& command : commands)
        if (command.frame < frame) runCommand(command);
    runFrameTags(clip, frame - 1, false, true);
    for (const auto& command : commands)
        if (command.frame >= frame) runCommand(command);
}

void PlayerImpl::place(Clip& parent, const PlaceRecord& place, int frame) {
    auto it = parent.children.find(place.depth);
    if (!place.move) {
        if (!place.characterId) return;
        // A fresh placement onto an occupied depth is refused with a warning, and the existing
        // object stays unchanged.
        if (it != parent.children.end()) {
            warn(QStringLiteral("Failed to place object at depth %1.").arg(place.depth));
            return;
        }
        instantiate(parent, place, frame);
        return;
    }
    if (it == parent.children.end()) {
        // A move onto an empty depth creates the object only when it names a character. Otherwise
        // it is ignored.
        if (place.characterId) instantiate(parent, place, frame);
        return;
    }
    Clip& child = *it->second;
    if (place.characterId) {
        // Replacing the character changes shapes, pictures and texts; a sprite
        // instance stays what it is.
        const CharacterDef* def = movie->dictionary.find(place.characterId);
        // A clip showing a loaded picture keeps it. placeFrame moves forward, so a rewind to
        // before this frame removes the object.
        if (def && def->kind() != CharacterKind::Sprite && !child.isSprite() && !child.ownCharacter) {
            child.character = def;
            child.placeFrame = frame;
        }
    }
    applyPlace(child, place);
}

std::shared_ptr<Clip> PlayerImpl::instantiate(Clip& parent, const PlaceRecord& place, int frame) {
    const CharacterDef* def = movie->dictionary.find(place.characterId);
    if (!def) return nullptr;
    // Depth of nesting and the total number of clips alive are both capped. Past either limit
    // nothing is placed, and null is returned.
    if (parent.nesting + 1 > kMaxNesting || clipCount >= kMaxClips) {
        warn(QStringLiteral("Too many nested or placed objects; character %1 was not placed.").arg(place.characterId));
        return nullptr;
    }
    auto clip = std::make_shared<Clip>();
    clip->player = this;
    clip->parentRef = parent.shared_from_this();
    clip->character = def;
    if (def->kind() == CharacterKind::Sprite) clip->timeline = &static_cast<const SpriteDef*>(def)->timeline;
    clip->depth = place.depth;
    clip->placeFrame = frame;
    clip->nesting = parent.nesting + 1;
    // The generated name holds until a placement record sets one. The counter only increases, so
    // each generated name is distinct.
    clip->name = QStringLiteral("instance%1").arg(++instanceCounter);
    clip->object = newObject(Object::Kind::Clip, clipProto);
    // newObject gives null when the heap is full; the clip is then still placed, without a script
    // object.
    if (clip->object) clip->object->clip = clip;
    applyPlace(*clip, place);
    clip->clipActions = place.clipActions;
    parent.children[place.depth] = clip;
    // From here the clip's object survives collections for as long as the clip does.
    collector.addClip(clip);
    ++clipCount;

    if (def->kind() == CharacterKind::EditText) {
        // A bound field puts its first text into a variable that has none.
        const auto* field = static_cast<const EditTextDef*>(def);
        if (!field->variableName.isEmpty() && !field->initialText.isEmpty()) {
            bool found = false;
            const Value current = getVariablePath(&parent, field->variableName, &found);
            // A variable that exists but is undefined is also filled.
            if (!found || current.isUndefined())
                setVariablePath(&parent, field->variableName, Value::string(field->initialText));
        }
    }
    if (clip->isSprite()) {
        // A new sprite goes to the front of execList and runs its first frame at once. It is not
        // in the running tick's snapshot, so it does not run twice in one tick.
        execList.push_front(clip);
        runClipFrame(*clip);
    }
    return clip;
}

void PlayerImpl::applyPlace(Clip& clip, const PlaceRecord& place) {
    // Only the fields the record carries change; anything absent keeps its current value.
    if (place.matrix) clip.matrix = *place.matrix;
    if (place.colorTransform) clip.colorTransform = *place.colorTransform;
    if (place.ratio) clip.ratio = *place.ratio;
    if (place.name) clip.name = *place.name;
    if (place.clipDepth) clip.clipDepth = *place.clipDepth;
    if (place.visible) clip.visible = *place.visible;
    if (place.filters) clip.filters = *place.filters;
    if (place.blendMode) clip.blendMode = *place.blendMode;
    if (place.cacheAsBitmap) clip.cacheAsBitmap = *place.cacheAsBitmap;
}

void PlayerImpl::removeChild(Clip& parent, int depth) {
    auto it = parent.children.find(depth);
    if (it == parent.children.end()) return;
    // The local shared_ptr keeps the child alive past the erase while it is marked removed.
    std::shared_ptr<Clip> child = it->second;
    // Unload is queued before the child leaves the list. Its queue entry keeps a strong reference,
    // so the handler can still run.
    queueClipEvent(*child, kEventUnload);
    parent.children.erase(it);
    markRemoved(*child);
    child->parentRef.reset();
}

void PlayerImpl::markRemoved(Clip& clip) {
    // The early return keeps clipCount from dropping twice for the same clip. Descendants stay in
    // their parents' maps and are only flagged.
    if (clip.removed) return;
    clip.removed = true;
    if (clipCount > 0) --clipCount;
    for (auto& [d, child] : clip.children) markRemoved(*child);
}

void PlayerImpl::queueClipEvent(Clip& clip, uint32_t event) {
    for (const auto& record : clip.clipActions)
        if (record.events & event) queueActions(clip, record.actions, event == kEventUnload);
}

void PlayerImpl::queueActions(Clip& clip, std::shared_ptr<const QByteArray> code, bool isUnload) {
    if (!code || code->isEmpty()) return;
    // Once the queue is over its limit, the budget is marked exceeded and the script is dropped.
    // runActionQueue then skips everything queued.
    if (queue.size() > ScriptBudget::kMaxQueuedScripts) {
        budget.exceeded = true;
        return;
    }
    // An unload handler runs after its clip has left the display list; the
    // queue keeps the clip alive until then.
    queue.push_back({clip.weak_from_this(), std::move(code), isUnload, isUnload ? clip.shared_from_this() : nullptr});
}

void PlayerImpl::runActionQueue() {
    while (!queue.empty()) {
        QueuedAction action = std::move(queue.front());
        queue.pop_front();
        // Entries are still popped when skipped, so the queue always ends empty. Unload handlers
        // are the only scripts that run for a removed clip.
        if (quitPending || budget.exceeded) continue;
        auto clip = action.clip.lock();
        if (!clip || (clip->removed && !action.isUnload)) continue;
        runActions(*clip, action.code);
    }
    // Leftover stack values are dropped once no script is running, so the next collection does not
    // treat them as roots.
    stack.clear();
}

void PlayerImpl::performPendingLoads() {
    std::vector<PendingLoad> loads;
    // Swapping first means loads that scripts ask for while these are handled land in a fresh list
    // rather than in the one being walked.
    loads.swap(pendingLoads);
    for (const PendingLoad& load : loads) {
        auto target = load.target.lock();
        if (!target || target->removed) continue;
        auto path = resolveMovieFile(baseFolder, load.url);
        if (!path) {
            warn(path.error());
            continue;
        }
        if (load.variables) {
            QFile file(path.value());
            if (!file.open(QIODevice::ReadOnly)) {
                warn(QStringLiteral("loadVariables: cannot read %1").arg(load.url));
                continue;
            }
            // At most 4 MiB is read; anything past that is ignored.
            const QByteArray text = file.read(4 * 1024 * 1024);
            for (const auto& [name, value] : parseUrlVariables(text, version))
                if (target->object) setMember(Value::object(target->object), name, Value::string(value));
            // The data event is queued only after every variable is set, so its handlers see them
            // all.
            queueClipEvent(*target, kEventData);
            continue;
        }
        const QString suffix = QFileInfo(path.value()).suffix().toLower();
        if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg")) {
            warn(QStringLiteral("loadMovie: only JPEG pictures can be loaded into a clip (%1)").arg(load.url));
            continue;
        }
        auto picture = pm::decodeJpegFile(path.value());
        if (!picture) {
            warn(QStringLiteral("loadMovie: %1").arg(picture.error()));
            continue;
        }
        // The clip keeps its place, transform and name; its content becomes the picture.
        for (auto& [d, child] : target->children) {
            markRemoved(*child);
            child->parentRef.reset();
        }
        target->children.clear();
        // With ownCharacter set, buildNode shows the picture alone and ignores any timeline or
        // children.
        target->ownCharacter = makeBitmapCharacter(picture.value(), 0);
        target->currentFrame = 1;
        target->playing = false;
    }
    // Loads that were asked for while this list was handled are discarded, not run on a later
    // tick.
    if (!pendingLoads.empty()) pendingLoads.clear();  // loads asked for by load handlers wait for no one
}

// ---- render tree -------------------------------------------------------------

RenderNode PlayerImpl::buildNode(const Clip& clip) const {
    RenderNode node;
    // The root is always drawn with the identity matrix, whatever matrix it was given.
    node.matrix = clip.isRoot ? Matrix() : clip.matrix;
    node.colorTransform = clip.colorTransform;
    node.depth = clip.depth;
    node.clipDepth = clip.clipDepth;
    node.visible = clip.visible;
    node.ratio = clip.ratio;
    node.filters = clip.filters;
    node.blendMode = clip.blendMode;
    node.cacheAsBitmap = clip.cacheAsBitmap;
    node.forceSmoothing = clip.forceSmoothing;
    if (clip.ownCharacter) {
        node.character = clip.ownCharacter.get();
        return node;
    }
    if (!clip.isSprite()) {
        node.character = clip.character;
        if (clip.character && clip.character->kind() == CharacterKind::EditText)
            node.text =
                const_cast<PlayerImpl*>(this)->fieldText(clip, *static_cast<const EditTextDef*>(clip.character));
        return node;
    }
    if (clip.drawing) node.drawing = drawingShapeOf(*clip.drawing);
    node.children.reserve(clip.children.size());
    // Children are added in the map's depth order, lowest first.
    for (const auto& [depth, child] : clip.children) node.children.push_back(buildNode(*child));
    return node;
}

Rect PlayerImpl::clipBounds(const Clip& clip) const { return nodeBounds(buildNode(clip)); }

// ---- Player -----------------------------------------------------------------

Player::Player() : impl_(std::make_unique<PlayerImpl>()) {}
Player::~Player() = default;

namespace {
const QString kBusy = QStringLiteral("the player cannot do this while one of its scripts runs");
}

pm::Status Player::loadFile(const QString& path) {
    // Loading while a script runs is refused. A movie that fails to parse leaves the player empty
    // rather than keeping the old one.
    if (impl_->callDepth > 0) return pm::makeError(kBusy);
    auto movie = loadMovieFile(path);
    if (!movie) {
        impl_->clear();
        return pm::makeError(movie.error());
    }
    loadMovie(movie.value(), QFileInfo(path).absolutePath());
    return {};
}

pm::Status Player::loadBytes(const QByteArray& bytes, const QString& baseFolder) {
    if (impl_->callDepth > 0) return pm::makeError(kBusy);
    auto movie = parseMovie(bytes);
    if (!movie) {
        impl_->clear();
        return pm::makeError(movie.error());
    }
    loadMovie(movie.value(), baseFolder);
    return {};
}

void Player::loadMovie(std::shared_ptr<Movie> movie, const QString& baseFolder) {
    if (impl_->callDepth > 0) return;
    if (!movie) {
        impl_->clear();
        return;
    }
    impl_->load(std::move(movie), baseFolder);
}

void Player::unload() {
    if (impl_->callDepth == 0) impl_->clear();
}
bool Player::isLoaded() const { return impl_->root != nullptr; }
const Movie* Player::movie() const { return impl_->movie.get(); }

void Player::tick() {
    if (impl_->callDepth == 0) impl_->tick(false);
}

int Player::currentFrame() const { return impl_->root ? impl_->root->currentFrame : 0; }
int Player::totalFrames() const { return impl_->movie ? impl_->movie->root.totalFrames() : 0; }

void Player::gotoFrame(int frame) {
    auto& p = *impl_;
    if (!p.root || p.callDepth > 0) return;
    const int total = totalFrames();
    frame = std::clamp(frame, 1, std::max(total, 1));
    // Stepping to the next frame, or from the last frame to 1 in a looping movie, is a normal tick
    // with the root forced on. For example, frame 3 to 4 of 10 ticks, and so does 10 to 1 in a
    // looping movie.
    const bool next =
        frame == p.root->currentFrame + 1 || (frame == 1 && p.root->currentFrame >= total && p.movie->root.loops());
    if (next || p.root->currentFrame == 0) {
        p.tick(true);
        // When the frame's scripts sent the root elsewhere, a goto to the frame asked for follows.
        if (p.root->currentFrame == frame) return;
    }
    const bool playing = p.root->playing;
    p.startFrameBudget();
    p.gotoFrame(*p.root, frame, false);
    // The root's playing state before the goto is restored before the queued scripts run, so those
    // scripts may still change it.
    p.root->playing = playing;
    p.runActionQueue();
    p.performPendingLoads();
}

void Player::play() {
    if (impl_->root) impl_->root->playing = true;
}
void Player::stop() {
    if (impl_->root) impl_->root->playing = false;
}
bool Player::isPlaying() const { return impl_->root && impl_->root->playing; }

void Player::setVariable(const QString& path, const QString& value) {
    if (!impl_->root) return;
    impl_->setVariablePath(impl_->root.get(), path, Value::string(value));
}

QString Player::getVariable(const QString& path) const {
    if (!impl_->root) return {};
    const Value v = impl_->getVariablePath(impl_->root.get(), path);
    // Undefined comes back as an empty string. Every other value is converted with the player's
    // own string rules.
    return v.isUndefined() ? QString() : impl_->toString(v);
}

Stage Player::stage() const {
    Stage s;
    if (impl_->movie) {
        s.frame = impl_->movie->frameSize;
        s.background = impl_->movie->background;
    }
    return s;
}

RenderNode Player::renderTree() const {
    if (!impl_->root) return {};
    return impl_->buildNode(*impl_->root);
}

void Player::render(QPainter& painter, const QRect& target, Quality quality) const {
    if (!impl_->root) {
        painter.fillRect(target, Qt::white);
        return;
    }
    renderStage(painter, target, stage(), renderTree(), quality);
}

QImage Player::renderImage(const QSize& size, Quality quality) const {
    // The image is at least 1×1, so an empty size still gives a paintable image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    render(painter, image.rect(), quality);
    painter.end();
    return image;
}

void Player::setTraceHandler(std::function<void(const QString&)> handler) { impl_->onTrace = std::move(handler); }
void Player::setFsCommandHandler(std::function<void(const QString&, const QString&)> handler) {
    impl_->onFsCommand = std::move(handler);
}
void Player::setWarningHandler(std::function<void(const QString&)> handler) { impl_->onWarning = std::move(handler); }
bool Player::quitRequested() const { return impl_->quit; }

}  // namespace swf
