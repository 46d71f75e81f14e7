#pragma once
// Opening a media file to learn what it holds and how long it lasts, and the
// "MM:SS" clock text the player shows. Used by the player control when its URL
// is set; callable on its own by code that only needs a length.

#include <pm/result.h>

#include <QString>

namespace media {

struct MediaInfo {
    double duration = 0;  // seconds, > 0 for every file that probes ok: what
                          // the file really holds
    // For a file cut short (a song whose header claims more than its data
    // holds): the length the header claims; 0 otherwise.
    double statedDuration = 0;
    double startTime = 0;   // seconds; the container's first timestamp, which
                            // positions are counted from
    bool hasAudio = false;  // a decodable sound stream
    bool hasVideo = false;  // a decodable picture stream (cover art excluded)
    int sampleRate = 0;     // of the sound stream, 0 without sound
    int channels = 0;
    int width = 0;  // picture size in pixels, 0 without video
    int height = 0;
    double displayAspect = 0;  // width / height as displayed, 0 without video
    QString formatName;        // the demuxer's short name, e.g. "mp3"
};

// Opens `path` and reads its length: from the container where it states one,
// otherwise by scanning the packets (e.g. an MP3 without a Xing header). A
// file of sound only is scanned also when its header states a length: when
// its packets end clearly earlier (the file was cut short), the length is
// what the packets hold, to the frame, and statedDuration keeps the claim.
// The open is aborted after `openTimeoutMs`; the scan stops after
// `scanTimeoutMs` and then keeps the container's length or estimate. Fails with a reason for a missing
// file, a file of no known format, a file without decodable sound or picture,
// and a file whose length is 0. Never blocks longer than the two bounds
// together (plus one packet read).
pm::Result<MediaInfo> probeMedia(const QString& path, int openTimeoutMs = 3000, int scanTimeoutMs = 1500);

// Seconds as "MM:SS": whole seconds, truncated; minutes keep counting past 59
// ("75:03"). Negative or NaN values give "00:00".
QString formatMediaClock(double seconds);

}  // namespace media
