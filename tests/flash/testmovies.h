#pragma once
// Movies of the engine's tests, written with the movie maker's writer.

#include "swfwriter/actions.h"
#include "swfwriter/swfwriter.h"

#include <QByteArray>

#include <cstdint>

namespace swftest {

// A script whose strings are pushed inline, as every SWF version reads them.
inline swfw::Actions script() { return swfw::Actions(swfw::Actions::Strings::Inline); }

struct FileOptions {
    int version = 10;
    double width = 100, height = 100;  // pixels
    double rate = 25;
    bool compressed = false;
    uint32_t attributes = 0;  // FileAttributes flags
};

// The file of a movie with `root` as its timeline.
inline QByteArray movieFile(const swfw::Timeline& root, const FileOptions& o = {}) {
    swfw::Movie movie(o.width, o.height, o.rate, static_cast<uint8_t>(o.version));
    movie.setFileAttributes(o.attributes);
    movie.root() = root;
    return movie.finish(o.compressed);
}

}  // namespace swftest
