#pragma once
// AlbumHost: the one interface through which a feature window reaches the main
// window. It offers the album state, the refresh of what the main window shows,
// the command sets, the preview area and its start and stop, and the parent of
// messages; nothing else of the main window is visible to feature windows.
// The main window (TForm1) implements it.

#include "shell/albumstate.h"

#include <QString>

class PreviewArea;
class QWidget;

namespace album {

// The groups of main-window commands that are switched off and on together.
enum class CommandSet {
    Edit,            // the 22 editing commands, off while a preview plays
    TemplateImport,  // the smaller set template import switches
    Production,      // stop and the five output commands
};

class AlbumHost {
public:
    // The album of this run, the one source of truth.
    virtual AlbumState& state() = 0;

    // Shows every table of the album state in the main window's lists.
    virtual void ShowAlbumTables() = 0;
    // Recomputes the album length for the sync mode and shows it (needs a
    // valid template; without one nothing changes).
    virtual void RefreshAlbumLength() = 0;
    // Shows `clock` ("HH:MM:SS") as the album length.
    virtual void showAlbumLength(const QString& clock) = 0;
    // Shows the intro's and the outro's length ("HH:MM:SS", "00:00:00" when
    // there is none) in the main window's labels.
    virtual void showIntroLength(const QString& clock) = 0;
    virtual void showOutroLength(const QString& clock) = 0;
    // Reloads the page strip's thumbnails; with `reload` every photo slot loads
    // its picture afresh.
    virtual void RefreshPageStrip(bool reload) = 0;

    virtual void setCommandSet(CommandSet set, bool enabled) = 0;

    virtual PreviewArea& previewArea() = 0;
    // The main window's play and stop commands.
    virtual void StartPreview() = 0;
    virtual void StopPreview() = 0;

    // Selected row of the photo list, or -1; selecting -1 clears the selection.
    virtual int selectedPhotoRow() const = 0;
    virtual void selectPhotoRow(int row) = 0;

    // The window that messages and dialogs are shown over.
    virtual QWidget* messageParent() = 0;
    // The folder of the program (sample content, "Photo" copies).
    virtual QString programFolder() const = 0;

protected:
    ~AlbumHost() = default;
};

}  // namespace album
