/*
 * Works out how strongly the album title and the closing title card show at a frame, and formats
 * both, with the cleaned title texts, as the movie's variables. The opening shade fades in from
 * frame 0 and out toward kOpeningTitleEndFrame; the closing shade rises over the last
 * kClosingCardFrames frames and caps the opening shade.
 */
#include "introoutro/titles.h"

#include <algorithm>
#include <cmath>

namespace album {

namespace {

double ramp(long long from, long long frames) {
    // A linear fade clamped to [0, 1]: ramp(5, 10) is 0.5, and any value at or past the end is 1.
    return std::clamp(static_cast<double>(from) / static_cast<double>(frames), 0.0, 1.0);
}

// The shade as a whole percentage: 0.5 gives "50", 0.333 gives "33".
QString percent(double shade) { return QString::number(std::lround(shade * 100)); }

}  // namespace

TitleShades TitleShadesAt(bool hasText, long long frame, std::optional<long long> framesBeforeLast) {
    TitleShades shades;
    // With no text or a negative frame, the shades keep their defaults.
    if (!hasText || frame < 0) return shades;
    shades.opening = std::min(ramp(frame + 1, kTitleFadeFrames), ramp(kOpeningTitleEndFrame - frame, kTitleFadeFrames));
    if (framesBeforeLast && *framesBeforeLast >= 0)
        shades.closing = ramp(kClosingCardFrames - *framesBeforeLast, kTitleFadeFrames);
    // The cap keeps opening plus closing at most 1, so the opening title yields to the card as the
    // card rises.
    shades.opening = std::min(shades.opening, 1 - shades.closing);
    return shades;
}

QString TitleForMovie(const QString& text) {
    QString shown = text.trimmed();
    // CRLF is replaced before lone CR; in the other order "\r\n" would become two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

QList<FlashVariable> TitleVariables(const QString& title, const QString& subtitle, long long frame,
                                    std::optional<long long> framesBeforeLast) {
    const QString shownTitle = TitleForMovie(title), shownSubtitle = TitleForMovie(subtitle);
    // Texts made only of spaces trim to empty and count as no text.
    const TitleShades shades =
        TitleShadesAt(!shownTitle.isEmpty() || !shownSubtitle.isEmpty(), frame, framesBeforeLast);
    return {{TitleVariable, shownTitle},
            {SubtitleVariable, shownSubtitle},
            {OpeningTitleVariable, percent(shades.opening)},
            {ClosingCardVariable, percent(shades.closing)}};
}

}  // namespace album
