// Arbitrary bytes as a template file: its last 2,000 bytes are the settings
// trailer and the effects movie is cut out of the file by the trailer's
// numbers. A template that loads names a movie range inside the file, holds
// at least one group, and its movie is exactly those bytes; what the template
// maker writes for its numbers reads back the same.

#include "templates/templateformat.h"
#include "templates/templateimport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace album::templateformat;

namespace {

// The file the input is written to, in a folder of this process's own.
const QString& templatePath() {
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("template.avi"));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile out(templatePath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size()) __builtin_trap();
    }
    const auto loaded = album::LoadTemplate(templatePath());
    const auto parsed = ParseTemplateTrailer(file.right(TrailerBytes), file.size());
    // Reading the file and parsing its bytes agree.
    if (loaded.ok() != parsed.ok()) __builtin_trap();
    if (!loaded.ok()) return 0;

    const TemplateInfo& info = loaded->info;
    if (info.groups.isEmpty() || info.movieOffset < 0 || info.movieLength < 1 ||
        info.movieOffset + info.movieLength > file.size())
        __builtin_trap();
    if (loaded->effectsMovie != file.mid(info.movieOffset, info.movieLength)) __builtin_trap();

    // The trailer the maker would write for these numbers reads back the same.
    const auto rebuilt = BuildTemplateTrailer(info.movieOffset, info.movieLength, info.groups);
    if (!rebuilt.ok()) return 0;  // more groups than fit a trailer: the maker refuses them
    const auto again = ParseTemplateTrailer(*rebuilt, file.size());
    if (!again.ok() || again->movieOffset != info.movieOffset || again->movieLength != info.movieLength ||
        again->groups.size() != info.groups.size())
        __builtin_trap();
    for (qsizetype i = 0; i < info.groups.size(); ++i)
        if (again->groups[i].first != info.groups[i].first || again->groups[i].endFrame != info.groups[i].endFrame ||
            again->groups[i].photoCount != info.groups[i].photoCount)
            __builtin_trap();
    return 0;
}
