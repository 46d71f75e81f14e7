#pragma once
// The application skin: one style sheet for every window of both programs.

class QApplication;

namespace pm {

// Applies the skin and a font that can show Chinese text, and makes the
// program speak Chinese throughout: the default locale is Simplified Chinese
// (dates, numbers) and Qt's own dialogs (file choosers, standard buttons) use
// Qt's Chinese translations where they are installed.
void applySkin(QApplication& app);

}  // namespace pm
