#pragma once
// Sample content made by our own code: photo-like pictures, songs with a
// melody (MP3 through libavcodec's libmp3lame encoder, and WAV) and LRC lyrics
// timed to them, some GBK and some UTF-8.

#include "pm/result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace moviemaker {

// A drawn landscape-like picture of the given size; `seed` varies sky,
// hills, sun and flowers.
QImage DrawSamplePhoto(int width, int height, unsigned seed);

// A JPEG file of `upright` stored rotated a quarter turn anticlockwise with
// an EXIF orientation tag 6, so that only a viewer that honours the tag shows
// it upright.
pm::Result<QByteArray> JpegWithOrientation6(const QImage& upright);

// Writes the sample photos into `folder` (several sizes and aspect ratios,
// one with EXIF orientation 6). Returns the file names written.
pm::Result<QStringList> WriteSamplePhotos(const QString& folder);

struct Note {
    double beat;    // start, in beats
    double length;  // in beats
    int midi;       // pitch, 60 = middle C; 0 = rest
};

struct SongDesign {
    QString name;       // file name without extension
    bool mp3 = true;    // MP3, else WAV
    double tempo = 96;  // beats a minute
    std::vector<Note> melody;
    std::vector<Note> bass;
    // Lyric lines, one per phrase: (start beat, text).
    std::vector<std::pair<double, QString>> lyrics;
    bool lyricsInGbk = false;  // else UTF-8
};

std::vector<SongDesign> StandardSongs();

// 44.1 kHz stereo 16-bit samples of the song (interleaved).
std::vector<int16_t> SynthesizeSong(const SongDesign& song);
double SongSeconds(const SongDesign& song);

// A WAV file of interleaved stereo samples.
QByteArray EncodeWav(const std::vector<int16_t>& samples);
// Encodes stereo samples as an MP3 file (libmp3lame through libavcodec).
pm::Status WriteMp3(const std::vector<int16_t>& samples, const QString& path);

// The LRC text of a song: "[mm:ss.xx]line" rows timed at the phrases.
QString LyricText(const SongDesign& song);

// Writes every song into `songsFolder` and its lyrics into `lyricsFolder`.
pm::Status WriteSongsAndLyrics(const QString& songsFolder, const QString& lyricsFolder);

}  // namespace moviemaker
