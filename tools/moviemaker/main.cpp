// moviemaker OUTPUT_DIR: builds the system's content into OUTPUT_DIR, laid
// out as the install folder holds it.
// moviemaker --contact-sheets FOLDER [--size WxH] PHOTO...: draws a contact
// sheet of every design played with the photos given, as FOLDER/NAME.png.

#include "contactsheet.h"
#include "content.h"

#include <QCoreApplication>
#include <QDir>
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
    if (args.size() >= 4 && args.at(1) == QStringLiteral("--contact-sheets")) {
        const QString folder = args.at(2);
        QStringList photos = args.mid(3);
        moviemaker::ContactSheetOptions options;
        if (photos.size() >= 2 && photos.first() == QStringLiteral("--size")) {
            const QStringList size = photos.at(1).split(u'x');
            if (size.size() == 2) options.frameSize = QSize(size[0].toInt(), size[1].toInt());
            photos = photos.mid(2);
        }
        if (options.frameSize.isEmpty() || photos.isEmpty() || !QDir().mkpath(folder)) {
            std::fprintf(stderr, "moviemaker: --contact-sheets FOLDER [--size WxH] PHOTO...\n");
            return 2;
        }
        for (const moviemaker::EffectsDesign& design : moviemaker::InstalledDesigns()) {
            auto sheet = moviemaker::RenderContactSheet(design, photos, options);
            const QString path = folder + u'/' + design.name + QStringLiteral(".png");
            if (!sheet || !sheet->save(path)) {
                std::fprintf(stderr, "moviemaker: %s: %s\n", qPrintable(design.name),
                             qPrintable(sheet ? QStringLiteral("cannot write ") + path : sheet.error()));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
        }
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr,
                     "usage: moviemaker OUTPUT_DIR\n       moviemaker --movies FOLDER\n"
                     "       moviemaker --contact-sheets FOLDER [--size WxH] PHOTO...\n");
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
