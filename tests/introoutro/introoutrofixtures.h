#pragma once
// Intro movies and outro templates for the intro and outro tests.

#include <QString>

namespace introfixtures {

// A playable MPEG-1 movie of `seconds` seconds made with the ffmpeg command;
// returns `path`, or "" (with a test failure) when it could not be made.
QString writeIntroMovie(const QString& path, int seconds);

struct OutroFile {
    QString path;
    qint64 movieOffset = 0;  // Q: where the outro movie starts
};

// An outro template laid out as the movie maker packs one: bytes standing for
// the video, then an outro movie of `frames` frames, then the 1,000-byte
// trailer naming `startFrame` and `frames`.
OutroFile writeOutro(const QString& path, int frames, int startFrame);

}  // namespace introfixtures
