#pragma once
// Writing the system's content into an install tree: the shipped movies of
// the work folder, the templates, the outro templates and the samples.

#include "pm/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace moviemaker {

// Writes `bytes` to `path`, creating its folder; an error naming the file.
pm::Status WriteFileBytes(const QString& path, const QByteArray& bytes);

// The work folder's shipped movies under `root` + "/data/workfolder/", laid
// out as in the work folder (both copies of the browse and crop movies).
pm::Status WriteShippedMovies(const QString& root);

// Everything the installation ships, under `root` laid out as the install
// folder: the shipped movies (data folder), the sample template, the other
// templates, the outro templates, songs with lyrics and sample photos.
// Beside each template, its contact sheet (its name with ".png") for the
// template chooser. `log` receives a line per file made.
pm::Status WriteInstallContent(const QString& root, const std::function<void(const QString&)>& log);

// Every movie as a plain ".swf" under `folder`: the shipped movies, each
// template's effects movie and each outro movie (for inspection).
pm::Status WriteAllMovies(const QString& folder);

}  // namespace moviemaker
