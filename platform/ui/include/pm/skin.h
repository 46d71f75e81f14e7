#pragma once
// The application skin: one style sheet for every window of both programs.

class QApplication;

namespace pm {

// Applies the skin and a font that can show Chinese text.
void applySkin(QApplication& app);

}  // namespace pm
