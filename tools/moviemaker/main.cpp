// moviemaker OUTPUT_DIR: builds the system's content into OUTPUT_DIR, laid
// out as the install folder holds it.
// moviemaker --contact-sheets FOLDER [--size WxH] [--stage WxH] PHOTO...:
// draws a contact sheet of every design played with the photos given, as
// FOLDER/NAME.png; --stage lays every design out on another stage.

#include "contactsheet.h"
#include "content.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <map>

int main(int argc, char* argv[]) {
    // A GUI application is used because the contact sheets paint text and render frames into
    // images.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // --movies takes exactly one folder.
    if (args.size() == 3 && args.at(1) == QStringLiteral("--movies")) {
        if (auto status = moviemaker::WriteAllMovies(args.at(2)); !status) {
            std::fprintf(stderr, "moviemaker: %s\n", qPrintable(status.error()));
            return 1;
        }
        return 0;
    }
    // Needs at least a folder and one more argument; the options and photos follow the folder.
    if (args.size() >= 4 && args.at(1) == QStringLiteral("--contact-sheets")) {
        const QString folder = args.at(2);
        QStringList photos = args.mid(3);
        moviemaker::ContactSheetOptions options;
        QSize stage;  // every design laid out on this stage instead of its own
        // Leading --size WxH and --stage WxH pairs are consumed in any order, with a repeated one
        // overriding the earlier; the first other argument ends the options. A lone last argument
        // is taken as a photo even if it reads --size.
        for (bool more = true; more && photos.size() >= 2;) {
            const QStringList size = photos.at(1).split(u'x');
            // "704x576" gives 704 by 576; a value without exactly one x gives a null size.
            const QSize given = size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
            if (photos.first() == QStringLiteral("--size")) options.frameSize = given;
            else if (photos.first() == QStringLiteral("--stage")) stage = given;
            else more = false;
            if (more) photos = photos.mid(2);
        }
        // A usage error follows from an empty frame size such as 0x100, a --stage with a zero or
        // negative side, no photos left, or a folder that cannot be made.
        if (options.frameSize.isEmpty() || (stage.isValid() && stage.isEmpty()) || photos.isEmpty() ||
            !QDir().mkpath(folder)) {
            std::fprintf(stderr, "moviemaker: --contact-sheets FOLDER [--size WxH] [--stage WxH] PHOTO...\n");
            return 2;
        }
        // The photos imported once for each shape of stage.
        std::map<std::pair<int, int>, moviemaker::ContactSheetPhotos> imports;
        // Each design is a copy, so overriding its stage leaves the installed list untouched; with
        // --stage every design shares one key, and the photos are imported once.
        for (moviemaker::EffectsDesign design : moviemaker::InstalledDesigns()) {
            if (stage.isValid()) {
                design.stageWidth = stage.width();
                design.stageHeight = stage.height();
            }
            const std::pair key{design.stageWidth, design.stageHeight};
            if (!imports.count(key)) {
                auto imported =
                    moviemaker::ImportContactSheetPhotos(photos, QSize(design.stageWidth, design.stageHeight));
                if (!imported) {
                    std::fprintf(stderr, "moviemaker: %s\n", qPrintable(imported.error()));
                    return 1;
                }
                // The map's copy shares the scratch folder with the import.
                imports[key] = *imported;
            }
            auto sheet = moviemaker::RenderContactSheet(design, imports[key], options);
            const QString path = folder + u'/' + design.name + QStringLiteral(".png");
            // A failed render reports its error and a failed save reports the path; either ends
            // the run with 1.
            if (!sheet || !sheet->save(path)) {
                std::fprintf(stderr, "moviemaker: %s: %s\n", qPrintable(design.name),
                             qPrintable(sheet ? QStringLiteral("cannot write ") + path : sheet.error()));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
        }
        return 0;
    }
    // Otherwise exactly one argument, the output folder, is expected.
    if (args.size() != 2) {
        std::fprintf(stderr,
                     "usage: moviemaker OUTPUT_DIR\n       moviemaker --movies FOLDER\n"
                     "       moviemaker --contact-sheets FOLDER [--size WxH] [--stage WxH] PHOTO...\n");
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
