// moviemaker OUTPUT_DIR: builds the system's content into OUTPUT_DIR, laid
// out as the install folder holds it.

#include "content.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QStringLiteral("--movies")) {
        if (auto status = moviemaker::WriteAllMovies(args.at(2)); !status) {
            std::fprintf(stderr, "moviemaker: %s\n", qPrintable(status.error()));
            return 1;
        }
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: moviemaker OUTPUT_DIR\n       moviemaker --movies FOLDER\n");
        return 2;
    }
    const QString out = args.at(1);
    const auto log = [](const QString& line) { std::printf("moviemaker: %s\n", qPrintable(line)); };
    if (auto status = moviemaker::WriteInstallContent(out, log); !status) {
        std::fprintf(stderr, "moviemaker: %s\n", qPrintable(status.error()));
        return 1;
    }
    return 0;
}
