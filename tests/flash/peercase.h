#pragma once
// The settings of one conformance case (its test.toml), read with a parser
// for the small part of TOML those files use.

#include "pm/result.h"
#include "swf/render.h"

#include <QSize>
#include <QString>

#include <vector>

namespace peer {

struct ImageCheck {
    int tolerance = 0;
    long maxOutliers = 0;
};

struct ImageComparison {
    QString name;      // the expected file is NAME.expected.png
    int trigger = -1;  // after this frame; -1: after the last one
    std::vector<ImageCheck> checks;
};

struct CaseSettings {
    int frames = 1;
    bool logWarnings = true;
    swf::Quality quality = swf::Quality::High;
    QSize viewport;  // empty: the stage's own size
    std::vector<ImageComparison> images;
};

pm::Result<CaseSettings> parseCaseSettings(const QString& tomlText);

}  // namespace peer
