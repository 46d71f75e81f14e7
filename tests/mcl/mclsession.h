#pragma once
// Helpers for the conversion library's tests: a conversion driven the way the
// album program drives it (two lists answered from source callbacks), input
// files made on the spot, and the command-line tools that inspect outputs.

#include "mcl/mcl.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace mcltest {

// What the library called back, in order.
struct Event {
    enum Kind { Progress, Frame, Error } kind;
    int32_t status;  // progress status, or error code
    int32_t frame;
    int32_t sample;
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void addVideo(const QString& file, int times = 1);
    void addAudio(const QString& file);
    // Runs MclConvert into `output` with `preset` (MCL_PRESET_NONE for none).
    int32_t convert(const QString& output, int32_t preset = MCL_PRESET_NONE, int32_t tv = MCL_TV_PAL);

    int32_t converter = 0;
    int32_t videoList = 0;
    int32_t audioList = 0;
    std::vector<Event> events;
    // Called inside the frame callback with the image handle and frame number.
    std::function<void(int32_t image, int32_t frame)> onFrame;
    // Called inside the error callback; may change the answer.
    std::function<void(int32_t code, int32_t* answer)> onError;

    int count(Event::Kind kind) const;
};

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
ToolResult runTool(const QString& program, const QStringList& arguments, const QString& workDir = {},
                   const QStringList& environment = {});

// A 320 x 240 picture whose eight vertical bars show the bits of `value`
// (white for 1, black for 0), so its number survives lossy encoding.
QImage numberedPicture(int value, QSize size = QSize(320, 240));
// Reads back the number of a decoded grey picture of that layout.
int pictureNumber(const QByteArray& grey, int width, int height);

void makeTone(const QString& file, double seconds);
void makeMovie(const QString& file, double seconds);

// ffprobe's view of the streams and format of a file.
QJsonObject probe(const QString& file);
QJsonObject firstStream(const QJsonObject& probed, const QString& type);
// Decodes every picture of `file` as grey `width` x `height` frames.
std::vector<QByteArray> decodeGrey(const QString& file, int width, int height);
// Errors ffmpeg reports while decoding the whole file; empty when clean.
QByteArray decodeErrors(const QString& file);

}  // namespace mcltest
