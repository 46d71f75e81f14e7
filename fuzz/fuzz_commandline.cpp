// Arbitrary bytes as the album maker's command line: the arguments are the
// input split at NUL bytes, read as UTF-8 (as the program gets them from a
// UTF-8 terminal). Only the options are read; nothing is produced. Options
// that parse satisfy every rule the parser promises.

#include "production/commandline.h"
#include "production/launch.h"

#include <cstddef>
#include <cstdint>

using namespace album::production;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList arguments;
    for (const QByteArray& part : bytes.split('\0')) arguments.append(QString::fromUtf8(part));

    const bool isMake = IsMakeCommand(arguments);
    const auto options = ParseMakeOptions(arguments);
    if (!options.ok()) {
        if (options.error().isEmpty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    const MakeOptions& o = *options;
    if (!isMake) __builtin_trap();
    // One command: a video of the options or of a saved album, or an album file.
    if (!o.saveAlbum.isEmpty() && (!o.output.isEmpty() || !o.album.isEmpty())) __builtin_trap();
    if (o.output.isEmpty() && o.saveAlbum.isEmpty()) __builtin_trap();
    if (o.album.isEmpty()) {
        // Without a saved album the options hold the whole album; with one,
        // these rules are checked against it once it is read.
        if (o.templateFile.isEmpty() || o.photos.isEmpty()) __builtin_trap();
        if (o.lyrics.size() > o.music.size()) __builtin_trap();
        if (o.sync == QLatin1String("music") && o.music.isEmpty()) __builtin_trap();
        if ((o.outroText1 || o.outroText2) && o.outro.isEmpty()) __builtin_trap();
    }
    if (o.sync != QLatin1String("template") && o.sync != QLatin1String("photos") && o.sync != QLatin1String("music"))
        __builtin_trap();
    if (o.tv != QLatin1String("pal") && o.tv != QLatin1String("ntsc")) __builtin_trap();
    if (o.clarity < 1 || o.clarity > 3) __builtin_trap();
    // No option's value is taken from another option.
    for (const QStringList* list : {&o.photos, &o.music, &o.lyrics})
        for (const QString& value : *list)
            if (value.startsWith(QLatin1String("--"))) __builtin_trap();
    // The output format is always one the production knows.
    if (!FormatCommandFor(MakeOutputFormat(o))) __builtin_trap();
    return 0;
}
