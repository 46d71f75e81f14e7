#pragma once
// A loaded SWF movie: header, dictionary and the timelines of the root and of
// every sprite, with each frame's control tags parsed into records the player
// executes. Loading never trusts a length or a count in the file: every read
// is bounds-checked and sizes are capped (see the limits below).

#include "pm/result.h"
#include "swf/character.h"
#include "swf/codes.h"
#include "swf/effects.h"
#include "swf/types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace swf {

// Caps that keep a hostile file from using unbounded memory or time.
inline constexpr size_t kMaxInflatedSize = 64u * 1024u * 1024u;  // bytes of a CWS body
inline constexpr int kMaxFrames = 16000;                         // frames of one timeline
inline constexpr size_t kMaxTags = 2000000;                      // tags in one file

// Clip event bits of a clip action record, as the player names them.
using code::ClipEvent;
using code::kEventData;
using code::kEventEnterFrame;
using code::kEventKeyPress;
using code::kEventLoad;
using code::kEventUnload;

struct ClipActionRecord {
    uint32_t events = 0;
    std::shared_ptr<const QByteArray> actions;
};

// PlaceObject, PlaceObject2 or PlaceObject3.
struct PlaceRecord {
    int depth = 0;
    bool move = false;         // modifies (or, with a character, replaces) the object at depth
    uint16_t characterId = 0;  // 0: none given
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<double> ratio;  // 0..1
    std::optional<QString> name;
    std::optional<int> clipDepth;
    std::optional<bool> visible;
    std::optional<std::vector<Filter>> filters;
    std::optional<BlendMode> blendMode;
    std::optional<bool> cacheAsBitmap;
    std::vector<ClipActionRecord> clipActions;
};

struct ControlTag {
    enum class Kind { Place, Remove, DoAction, InitAction };
    Kind kind = Kind::Place;
    PlaceRecord place;                          // Place
    int depth = 0;                              // Remove
    std::shared_ptr<const QByteArray> actions;  // DoAction, InitAction
};

struct Frame {
    std::vector<ControlTag> tags;
};

struct Timeline {
    // Frames in order; a frame's tags end at its ShowFrame. Tags after the
    // last ShowFrame form one more frame that is run but never counted.
    std::vector<Frame> frames;
    int shownFrames = 0;    // ShowFrame tags seen
    bool complete = false;  // the End tag was seen
    // Frame labels (1-based frames), in file order.
    std::vector<std::pair<QString, int>> labels;

    // The frame count a script or the host sees (at least 1).
    int totalFrames() const { return shownFrames > 0 ? shownFrames : 1; }
    // A timeline loops back to frame 1 only once it is fully loaded and has
    // more than one shown frame.
    bool loops() const { return complete && shownFrames >= 2; }
    // The 1-based frame of a label, matched regardless of letter case; 0 if none.
    int frameOfLabel(const QString& label) const;
};

class SpriteDef : public CharacterDef {
public:
    CharacterKind kind() const override { return CharacterKind::Sprite; }
    Rect bounds() const override { return {}; }
    Timeline timeline;
};

struct Movie {
    int version = 0;
    bool compressed = false;
    Rect frameSize;
    double frameRate = 12;   // frames a second (never 0)
    int declaredFrames = 0;  // header frame count
    Rgba background{255, 255, 255, 255};
    Dictionary dictionary;
    Timeline root;
    // Characters exported by name (ExportAssets), for attachMovie; names
    // are kept in lower case and matched regardless of case.
    std::map<QString, uint16_t> exports;
    // Problems met while loading that did not stop it (bad definitions).
    std::vector<QString> warnings;
};

// Parses a SWF file held in memory. An error for anything that is not a
// playable AVM1 movie (not a SWF, ZWS, truncated header, corrupt CWS data,
// ActionScript 3 content).
pm::Result<std::shared_ptr<Movie>> parseMovie(const QByteArray& bytes);

// A one-frame movie showing a picture at its own size (a ".jpg" as Movie).
std::shared_ptr<Movie> pictureMovie(const QImage& picture);

// Loads a ".swf" file, or a ".jpg"/".jpeg" picture as a one-frame movie.
pm::Result<std::shared_ptr<Movie>> loadMovieFile(const QString& path);

}  // namespace swf
