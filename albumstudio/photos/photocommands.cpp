// The main window's photo commands: import, the page strip and browsing,
// deletion and the crop editor.

#include "media/mediaplayer.h"
#include "photos/cropeditor.h"
#include "photos/deletewindows.h"
#include "photos/pages.h"
#include "photos/photoimportwindow.h"
#include "photos/stagepicture.h"
#include "pm/message.h"
#include "preview/previewarea.h"
#include "shell/mainwindow.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"
#include "templates/dealphotos.h"

#include <QFrame>
#include <QLineEdit>

#include <QPushButton>
#include <algorithm>

namespace {
const QString kBrowseCaption = QStringLiteral("浏览照片");
const QString kZeroClock = QStringLiteral("00:00:00");

// With a template and no photos left, the background panel shows the
// template's video playing, as after the template's import: a stopped player
// shows nothing but black.
void playTemplateVideo(PreviewArea& preview) {
    preview.xiao_guo_Flash->Stop();
    preview.WindowsMediaPlayer1->play();
}
}  // namespace

// ---- the page strip -----------------------------------------------------------

void TForm1::RefreshPageStrip(bool reload) {
    const QString& workDir = state_.workDir;
    // The reload file is only needed when reloading; otherwise the path stays empty and unused.
    const QString reloadFile = reload ? album::PrepareStripReload(workDir) : QString();
    const QList<album::SlotMovie> movies = album::StripMovies(workDir, state_.pageIndex);
    const QList<TShockwaveFlash*> controls = slotMovies();
    for (int k = 0; k < controls.size(); ++k) {
        // Slots keep the same file names after an import or deletion renumbers the photos.
        // Pointing a photo slot at another file first makes the next setMovie a real change, so
        // the new content is loaded.
        if (reload && movies[k].isPhoto) controls[k]->setMovie(reloadFile);
        controls[k]->setMovie(movies[k].path);
    }
    // Removed only after every slot has been pointed back at its own file.
    if (reload) album::FinishStripReload(workDir);
}

void TForm1::suiButton22Click() { turnPage(album::NextPage); }

void TForm1::suiButton21Click() { turnPage(album::PreviousPage); }

// turnFrom is NextPage or PreviousPage; both take the photo count and the current index.
void TForm1::turnPage(album::PageTurn (*turnFrom)(int photoCount, int pageIndex)) {
    if (state_.photos.isEmpty()) return;
    const QList<QWidget*> controls{suiGroupBox7, suiButton21, suiButton22};
    // The strip and both page buttons stay disabled while the strip reloads, so a second turn
    // cannot start halfway.
    for (QWidget* control : controls) control->setEnabled(false);
    const album::PageTurn turn = turnFrom(int(state_.photos.size()), state_.pageIndex);
    // Stored even without a refresh. This keeps NextPage's past-the-end index, which EffectivePage
    // maps back for the slot commands.
    state_.pageIndex = turn.pageIndex;
    if (turn.refresh) RefreshPageStrip(false);
    for (QWidget* control : controls) control->setEnabled(true);
    // The message comes after the controls are enabled again, so the buttons are live once it is
    // dismissed.
    if (!turn.message.isEmpty()) pm::showMessage(this, turn.message, kBrowseCaption);
}

void TForm1::selectSlot(int slot) {
    state_.selectedSlot = slot;
    showSelectedSlot();
}

void TForm1::showSelectedSlot() {
    const QList<album::ClickableGroupBox*> boxes = slotBoxes();
    // The clamp keeps boxes[slot - 1] in range even when selectedSlot holds 0 or a value above the
    // box count.
    const int slot = std::clamp(state_.selectedSlot, 1, int(boxes.size()));
    SelectedSlotFrame->setGeometry(boxes[slot - 1]->geometry());
    SelectedSlotFrame->show();
    SelectedSlotFrame->raise();
}

void TForm1::browseSlot(int slot) {
    if (state_.photos.isEmpty()) return;
    const int page = album::EffectivePage(int(state_.photos.size()), state_.pageIndex);
    // Photo numbers are 1-based: page 1, slot 3 is photo 10. For an empty slot PrepareBrowse
    // leaves the earlier browsed copy in place.
    browsePhoto(album::kSlotsPerPage * page + slot, true);
}

void TForm1::browsePhoto(int n, bool stopPlayers) { preview_->browse(album::PrepareBrowse(state_, n), stopPlayers); }

void TForm1::suiGroupBox8Click() { selectSlot(1); }
void TForm1::suiGroupBox9Click() { selectSlot(2); }
void TForm1::suiGroupBox10Click() { selectSlot(3); }
void TForm1::suiGroupBox11Click() { selectSlot(4); }
void TForm1::suiGroupBox12Click() { selectSlot(5); }
void TForm1::suiGroupBox13Click() { selectSlot(6); }
void TForm1::suiGroupBox14Click() { selectSlot(7); }
void TForm1::suiGroupBox8DblClick() { browseSlot(1); }
void TForm1::suiGroupBox9DblClick() { browseSlot(2); }
void TForm1::suiGroupBox10DblClick() { browseSlot(3); }
void TForm1::suiGroupBox11DblClick() { browseSlot(4); }
void TForm1::suiGroupBox12DblClick() { browseSlot(5); }
void TForm1::suiGroupBox13DblClick() { browseSlot(6); }
void TForm1::suiGroupBox14DblClick() { browseSlot(7); }

void TForm1::suiButton83Click() {
    if (state_.photos.isEmpty()) return;
    const int page = album::EffectivePage(int(state_.photos.size()), state_.pageIndex);
    // Unlike a double click on a slot, this browse leaves the players running.
    browsePhoto(album::kSlotsPerPage * page + state_.selectedSlot, false);
}

void TForm1::suiListView1DblClick() {
    const int row = selectedPhotoRow();
    if (row < 0) return;
    // List rows are 0-based and photo numbers 1-based, so row 0 browses photo 1.
    browsePhoto(row + 1, true);
}

void TForm1::suiButton8Click() {
    const int row = selectedPhotoRow();
    if (state_.photos.isEmpty() || row < 0) return;
    browsePhoto(row + 1, true);
}

void TForm1::liu_lan_zhao_pianFSCommand(const QString& command, const QString&) {
    // Commands other than a valid "tupian=N" are ignored. For N, DealPhotos starts at photoCursor,
    // at standard detail and in the template's picture shape.
    if (const std::optional<int> count = album::PictureRequest(command))
        album::DealPhotos(state_.workDir, *count, state_.photoCursor, {}, album::workfiles::PictureDetail::Standard,
                          album::PictureShapeFor(state_.templatePictureShape));
}

// ---- photo import ---------------------------------------------------------------

void TForm1::suiButton4Click() {
    OpenDialog1.FileName.clear();
    // A cancelled dialog leaves the album untouched.
    if (!OpenDialog1.Execute(this)) return;
    importPhotoFiles(OpenDialog1.Files);
}

void TForm1::importPhotoFiles(const QStringList& files) {
    // New rows are appended at the end, yet the strip goes back to page 0, where the import begins
    // showing the album.
    state_.pageIndex = 0;
    state_.photoWindowMode = QStringLiteral("dao_ru_zhao_pian");
    Z_P_J_J_Edit->setText(state_.photoWindowMode);
    TMainForm* importWindow = windows_.MainForm;
    importWindow->setWindowTitle(QStringLiteral("正在导入照片,请稍后..."));
    importWindow->setFiles(files);
    // exec blocks until the import window has rendered every file and closed. Only then is the
    // strip reloaded, with reload on because photos can reuse existing work file names.
    importWindow->exec();

    RefreshPageStrip(true);
    if (hasValidTemplate()) {
        // The background video is the template in force (the chooser may name
        // a later file that was refused).
        preview_->showTemplate(state_.templateFile, true);
        preview_->showOnly(album::PreviewPanel::Effects);
        // Dealing starts again from the first photo, so the template shows the album including the
        // new photos.
        state_.photoCursor = 0;
        album::DealPhotos(state_);
        RefreshAlbumLength();
    }
    // Problems are reported once, after the album and the preview are updated.
    const QString problems = importWindow->problems().message();
    if (!problems.isEmpty()) pm::showMessage(this, problems, QStringLiteral("导入照片"));
}

// ---- deletion -----------------------------------------------------------------

void TForm1::finishSingleDeletion() {
    // A deletion renumbers the later work files under unchanged names. The strip therefore goes
    // back to page 0 and is reloaded, so each slot shows its new photo.
    state_.pageIndex = 0;
    const QList<QWidget*> controls{suiGroupBox7, suiButton21, suiButton22};
    for (QWidget* control : controls) control->setEnabled(false);
    RefreshPageStrip(true);
    for (QWidget* control : controls) control->setEnabled(true);
    if (hasValidTemplate()) RefreshAlbumLength();
    // With no photos left the length display is reset to zero.
    if (state_.photos.isEmpty()) showAlbumLength(kZeroClock);
}

void TForm1::suiButton29Click() {
    // Without a selected row nothing is deleted and the players are left alone.
    if (selectedPhotoRow() < 0) return;
    preview_->xiao_guo_Flash->Stop();
    preview_->WindowsMediaPlayer1->play();
    preview_->WindowsMediaPlayer1->stop();
    // Form5 reads the selected row from the host when it activates. It closes itself about a
    // second after the deletion.
    windows_.Form5->exec();
    ShowAlbumTables();
    ShowPreviewPanel();
    // Only when the last photo has gone does the template's video replace the stopped player.
    if (hasValidTemplate() && state_.photos.isEmpty()) playTemplateVideo(*preview_);
    finishSingleDeletion();
}

void TForm1::suiButton24Click() {
    if (!state_.photos.isEmpty()) {
        const int page = album::EffectivePage(int(state_.photos.size()), state_.pageIndex);
        // deleteIndex is a 0-based row: page 1, slot 3 gives 7 + 3 - 1 = 9, photo 10. A row beyond
        // the table makes DeletePhotoAt delete nothing.
        state_.deleteIndex = album::kSlotsPerPage * page + state_.selectedSlot - 1;
        preview_->xiao_guo_Flash->Stop();
        preview_->WindowsMediaPlayer1->pause();
        windows_.Form7->exec();
        ShowAlbumTables();
    }
    // Runs even on an empty album, so the preview and the strip are brought back to their empty
    // state.
    ShowPreviewPanel();
    if (hasValidTemplate()) {
        if (!state_.photos.isEmpty()) {
            preview_->WindowsMediaPlayer1->stop();
        } else {
            playTemplateVideo(*preview_);
        }
    }
    finishSingleDeletion();
}

void TForm1::deleteAllPhotos(bool fromStrip) {
    // Every photo and its crop go at once: the user says so first.
    if (!state_.photos.isEmpty() &&
        pm::askQuestion(this, QStringLiteral("要删除全部 %1 张照片吗? 照片的剪辑也一起删除.").arg(state_.photos.size()),
                        QStringLiteral("删除全部照片"), {QStringLiteral("删除"), QStringLiteral("取消")}) != 0)
        return;
    // A deletion from the strip pauses the player; one from the list starts and stops it, leaving
    // it stopped.
    if (fromStrip) {
        preview_->WindowsMediaPlayer1->pause();
    } else {
        preview_->WindowsMediaPlayer1->play();
        preview_->WindowsMediaPlayer1->stop();
    }
    preview_->xiao_guo_Flash->Stop();
    // Form6 only deletes files, so both tables are cleared here, together, to keep them aligned.
    if (!state_.photos.isEmpty()) windows_.Form6->exec();
    state_.photos.clear();
    state_.crops.clear();
    ShowAlbumTables();
    // With the photos gone: the welcome movie, or the template's video.
    ShowPreviewPanel();
    if (hasValidTemplate()) playTemplateVideo(*preview_);
    // Every slot is set to the empty-slot movie directly, with no file check or reload, since no
    // photos remain.
    for (TShockwaveFlash* movie : slotMovies()) movie->setMovie(state_.workDir + album::workfiles::EmptySlotMovie);
    showAlbumLength(kZeroClock);
}

void TForm1::suiButton30Click() { deleteAllPhotos(false); }

void TForm1::suiButton23Click() { deleteAllPhotos(true); }

// ---- crop editor -----------------------------------------------------------------

void TForm1::suiButton18Click() {
    // Without photos the editor is not opened and the user is told to import first.
    if (state_.photos.isEmpty()) {
        pm::showMessage(this, QStringLiteral("没有照片可以剪辑, 请先导入照片."), QStringLiteral("照片剪辑"));
        return;
    }
    // Maximised before exec, so the modal editor opens at full size.
    windows_.Form3->setWindowState(windows_.Form3->windowState() | Qt::WindowMaximized);
    windows_.Form3->exec();
}
