// The main window's output commands: the five formats through one
// StartProduction, and the TV standard and picture clarity dialogs.

#include "pm/message.h"
#include "preview/previewarea.h"
#include "production/launch.h"
#include "production/productionwindows.h"
#include "shell/mainwindow.h"
#include "swf/flashcontrol.h"

#include <QCoreApplication>

namespace production = album::production;

namespace {

void showRefusal(QWidget* parent, const production::UserMessage& message) {
    pm::showMessage(parent, message.text, message.caption);
}

}  // namespace

// One export: an unknown format returns silently and an unready album is refused. It then asks for
// a file name, stops the preview, prepares the launch, and runs the production window modally. The
// finished dialog follows with its report.
void TForm1::StartProduction(const QString& format) {
    const production::FormatCommand* command = production::FormatCommandFor(format);
    if (!command) return;
    if (const auto refusal = production::CheckAlbumReady(state_)) {
        showRefusal(this, *refusal);
        return;
    }
    // Cleared so every export starts with no file name filled in.
    SaveDialog1.FileName.clear();
    if (!SaveDialog1.Execute(this)) return;
    // Reached only after a name is confirmed, so cancelling the save dialog leaves the preview
    // running.
    StopPreview();

    // The frame counts of the effect and ending Flash movies are read here and handed to
    // PrepareLaunch, which may pump events while it works.
    production::LaunchOutcome launch =
        production::PrepareLaunch(state_, *command, SaveDialog1.FileName, preview_->xiao_guo_Flash->MovieFrames(),
                                  preview_->Pian_Wei_FLASH->TotalFrames(), [] { QCoreApplication::processEvents(); });
    if (launch.refusal) {
        showRefusal(this, *launch.refusal);
        return;
    }
    TfrmMain* window = windows_.frmMain;
    window->Setup(std::move(launch.plan), windows_.Form17->pictureClarity());
    window->exec();
    // Finish() stops the window's timers and destroys the production, so the report is taken from
    // it before the finished dialog opens.
    windows_.Form10->ShowReport(window->Finish());
    windows_.Form10->exec();
}

void TForm1::suiButton2Click() { StartProduction(QStringLiteral("AVI")); }
void TForm1::suiButton12Click() { StartProduction(QStringLiteral("VCD")); }
void TForm1::suiButton13Click() { StartProduction(QStringLiteral("SVCD")); }
void TForm1::suiButton14Click() { StartProduction(QStringLiteral("DVD")); }
void TForm1::suiButton20Click() { StartProduction(QStringLiteral("MP4")); }
void TForm1::suiButton16Click() { windows_.Form9->exec(); }
void TForm1::suiButton26Click() { windows_.Form17->exec(); }
