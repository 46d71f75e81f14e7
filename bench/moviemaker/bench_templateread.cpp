// Reading a 50 MB template: its 2,000-byte trailer and its effects movie, as
// template import does. Prints the time per read.

#include "movies.h"
#include "templates/templateformat.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Builds one file of exactly 50 × 1024 × 1024 bytes: random filler first, then the effects movie,
// then the trailer. The filler's size is whatever is left after the movie and TrailerBytes.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    QByteArray movie;

    Fixture() {
        const auto designs = moviemaker::StandardDesigns();
        const moviemaker::EffectsMovie effects = moviemaker::BuildEffectsMovie(designs.back());
        movie = effects.swf;
        QByteArray video(50 * 1024 * 1024 - movie.size() - album::templateformat::TrailerBytes, '\0');
        // The fixed seed makes the filler the same on every run. It is written 4 bytes at a time,
        // and the last write is cut to the bytes that remain.
        std::mt19937 random(7);
        for (qsizetype i = 0; i < video.size(); i += 4) {
            const uint32_t v = random();
            std::memcpy(video.data() + i, &v, std::min<qsizetype>(4, video.size() - i));
        }
        auto trailer = album::templateformat::BuildTemplateTrailer(video.size(), movie.size(), effects.groups);
        path = dir.filePath("template.avi");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(video);
        file.write(movie);
        file.write(*trailer);
    }
};

// The static fixture is built once, on first use, before any timed loop, and both benchmarks share
// it.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ReadTrailerAndExtractMovie(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto info = album::templateformat::ReadTemplateFile(f.path);
        if (!info) state.SkipWithError(qPrintable(info.error()));
        auto movie = album::templateformat::ReadEffectsMovie(f.path, *info);
        // Checks that the extracted movie has the size of the movie written.
        if (!movie || movie->size() != f.movie.size()) state.SkipWithError("movie not extracted");
        benchmark::DoNotOptimize(movie);
    }
    state.counters["file_MB"] = 50;
    state.counters["movie_bytes"] = static_cast<double>(f.movie.size());
}
BENCHMARK(BM_ReadTrailerAndExtractMovie)->Unit(benchmark::kMillisecond);

void BM_ReadTrailerOnly(benchmark::State& state) {
    Fixture& f = fixture();
    // Times only the trailer read, without extracting the movie.
    for (auto _ : state) benchmark::DoNotOptimize(album::templateformat::ReadTemplateFile(f.path));
}
BENCHMARK(BM_ReadTrailerOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
