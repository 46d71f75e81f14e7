#pragma once
// The album's length under each sync mode and pace.
//
// Pace: our own designs (templates that show stage pictures) play their
// effects movie at a rate against the album's frames, so that each photo
// stays as long as the user chose; swf::PacedPlayer plays a movie at that
// rate. The functions here that take `movieFrames` are given the effects
// movie's own frame count and apply the pace themselves; the album's frames
// (effectFrames, the lengths, a pass of the paced movie) are frames of 0.04 s
// of the album.

#include "shell/albumstate.h"

#include <QList>
#include <QString>

#include <optional>

namespace album {

// The caption of every message about the sync mode.
inline const QString SyncModeCaption = QStringLiteral("同步效果");

// Seconds per photo of the named paces, and the range a number may give.
inline constexpr double kFastPaceSeconds = 2.5;
inline constexpr double kMediumPaceSeconds = 4.0;
inline constexpr double kSlowPaceSeconds = 6.0;
inline constexpr double kLeastPaceSeconds = 0.5;
inline constexpr double kMostPaceSeconds = 60.0;

// The pace a name gives, as the command line and the album file write it:
// "template", "fast", "medium", "slow" or a number of seconds per photo
// within the range above. Nullopt for anything else.
std::optional<QString> PaceFromName(const QString& name);
// The name of a pace value (the reverse of PaceFromName).
QString PaceName(const QString& pace);
// Seconds per photo a pace value asks for; nullopt for the template's own
// timing (and for a value that is not a pace).
std::optional<double> PaceSeconds(const QString& pace);

// Whether the loaded template can be paced: it is one of our designs (its
// scripts load stage pictures). Another template keeps its own timing.
bool TemplateHonoursPace(const AlbumState& state);

// The effects movie's timing for the album: the rate its movie time runs at
// against the album's frames, one pass in album frames and the group table
// with its end frames in album frames. Rate 1 (the movie's own frames and
// table) for a template that is not ours, for the pace "template" and for a
// group table that shows no photo. In sync mode "zhaopiansuiyinyue" the
// rate follows the music: the photos fill the music once (the frames
// ComputeEffectFrames gives for the photos over the music's frames), whatever
// the pace chosen. Else the rate is the design's seconds per photo (a pass
// over the photos it shows) over the chosen seconds.
struct EffectsTiming {
    double rate = 1.0;
    int passFrames = 0;
    QList<GroupRow> groups;
};
EffectsTiming EffectsTimingOf(const AlbumState& state, int movieFrames);

// Seconds each photo stays at the album's timing (one pass over the photos a
// pass shows), for the pace control's caption; nullopt when a pass shows no
// photo or the movie has no frames.
std::optional<double> SecondsPerPhoto(const AlbumState& state, int movieFrames);

// The pace control's entries in order: its text and the pace value.
struct PaceChoice {
    QString text;
    QString pace;
};
QList<PaceChoice> PaceChoices();
// The text of a pace value in the control ("模板原速", "慢 (6秒)", "5秒").
QString PaceText(const QString& pace);

// How the pace control shows: its caption, whether it may be changed and
// its tooltip. Disabled without a valid template (`withTemplate`), for a
// template that keeps its own timing, and in sync mode "zhaopiansuiyinyue",
// where the caption shows the seconds per photo the music gives.
struct PaceControl {
    bool enabled = false;
    QString caption;
    QString toolTip;
};
PaceControl PaceControlFor(const AlbumState& state, bool withTemplate, int movieFrames);

// Frames needed to show `photoCount` photos once with the effects movie of
// `groups` (one pass = `totalFrames`): whole passes plus the end frame of the
// group where the last photo falls. A group table whose photo counts add up
// to 0 (or an empty one) shows no photo in a pass; the album then lasts one
// pass. A movie without frames (`totalFrames` <= 0) has no length to show
// photos in: the result is 0.
int ComputeEffectFrames(int photoCount, const QList<GroupRow>& groups, int totalFrames);

// Whole frames of 0.04 s in `seconds` of music, truncated toward zero. A
// length that is a whole number of frames but lands a hair below it in
// floating point (4.6 s / 0.04 = 114.999...) still counts that frame.
int MusicFrames(double seconds);

// The length of the album's photo part in frames under the sync mode of
// `state`: one pass at the album's pace, EffectFrames as held, or the
// music's frames. Preview and production end the photo part there.
int AlbumFrames(const AlbumState& state, int movieFrames);

// The album length text "HH:MM:SS" for the sync mode of `state`. Runs
// ComputeEffectFrames on the paced group table (and stores
// state.effectFrames, in album frames) in mode "yinyuesuizhaopian".
QString RefreshAlbumLength(AlbumState& state, int movieFrames);

// The outcome of choosing a sync mode in the sync dialog.
struct SyncModeChoice {
    bool applied = false;  // false: refused, the album state is unchanged
    QString albumLength;   // the album length text "HH:MM:SS" when applied
    QString message;       // why it was refused ("" when applied)
};

// Applies `mode`: sets SyncMode and gives the album length it shows (running
// ComputeEffectFrames for "yinyuesuizhaopian"). Needs no template. The music
// mode "zhaopiansuiyinyue" is refused while the music list is empty, with
// the message "没有导入音乐,不能设置此项功能."; so is an unknown mode.
SyncModeChoice ApplySyncMode(AlbumState& state, const QString& mode, int movieFrames);

}  // namespace album
