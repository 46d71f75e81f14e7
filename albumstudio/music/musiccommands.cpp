// The main window's music and sync commands.

#include "music/synclength.h"
#include "preview/previewarea.h"
#include "shell/mainwindow.h"
#include "swf/flashcontrol.h"

#include <QLabel>

void TForm1::RefreshAlbumLength() {
    if (!hasValidTemplate()) return;
    Label2->setText(album::RefreshAlbumLength(state_, preview_->xiao_guo_Flash->TotalFrames()));
}
