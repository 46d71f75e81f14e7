#pragma once
// A still of a template's design, for the template chooser: the image that
// stands beside the template (its name with ".png", ".jpg" or ".jpeg") when
// there is one, else four frames of one pass of the template's effects movie,
// two by two, drawn by our SWF engine with sample photos in its slots. Drawn stills are kept in the user's
// cache folder ($XDG_CACHE_HOME/Pelmaro/stills), keyed by the template's path,
// size and time, so each design is drawn once.

#include <QImage>
#include <QSize>
#include <QString>

namespace album {

// The still of the template at `path`, scaled to fit `size` keeping its
// aspect; a null image for a file that is no template of ours.
QImage TemplateStill(const QString& path, const QSize& size);

// The image beside the template, or "" when there is none.
QString TemplateStillBeside(const QString& path);

}  // namespace album
