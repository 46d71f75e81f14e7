#pragma once
// The album's titles: its title and a second line, shown by our effects
// movies as an opening title over the first photos and, when the album has no
// outro, as a closing card over its last seconds (before and through the
// fade to black). The host sets the texts and how strongly each shows as
// variables of the effects movie on every frame of the photo part, in the
// preview and in the produced file alike.

#include "lyrics/lyricstyle.h"

#include <QList>
#include <QString>

#include <optional>

namespace album {

// The movie's variables: the two texts (line breaks kept), and the opening
// title's and the closing card's strength, 0 (hidden) to 100.
inline const QString TitleVariable = QStringLiteral("BT_biaoti");
inline const QString SubtitleVariable = QStringLiteral("BT_fubiaoti");
inline const QString OpeningTitleVariable = QStringLiteral("BT_kaitou");
inline const QString ClosingCardVariable = QStringLiteral("BT_jiewei");

// Frames (25 a second) of the opening title: in over the first half second,
// held to the fourth second, out by the fifth.
inline constexpr long long kTitleFadeFrames = 12;
inline constexpr long long kOpeningTitleEndFrame = 125;
// The closing card comes in this many frames before the album's last frame:
// three seconds before the two seconds of the fade to black.
inline constexpr long long kClosingCardFrames = 125;

struct TitleShades {
    double opening = 0;  // 0..1
    double closing = 0;  // 0..1
    bool operator==(const TitleShades&) const = default;
};

// How strongly the titles show at frame `frame` (0-based) of the photo part.
// `framesBeforeLast`: frames from this one to the album's last frame when the
// album ends without an outro (no closing card otherwise). Nothing shows when
// the album has neither a title nor a second line. Where the two meet (a short
// album) the closing card takes over from the opening title.
TitleShades TitleShadesAt(bool hasText, long long frame, std::optional<long long> framesBeforeLast);

// The variables to set on the effects movie for that frame.
QList<FlashVariable> TitleVariables(const QString& title, const QString& subtitle, long long frame,
                                    std::optional<long long> framesBeforeLast);

// A title as the movie's text field shows it: line breaks of any kind as "\n",
// surrounding blanks trimmed.
QString TitleForMovie(const QString& text);

}  // namespace album
