/*
 * Builds the preview area at fixed positions on the form: a group box with seven hidden panels,
 * each holding one movie, player or picture, plus the progress slider, elapsed-time label, music
 * checkbox and a fade shade. panel maps the enum to its ScrollBox, and showOnly and
 * ShowPreviewPanel bring one panel to the front. showWelcome, showTemplate, browse and
 * loadEffectsMovie size content to the group box and load it. setEndingFade darkens the whole
 * area, and stopAll stops both videos and rewinds the effects movie.
 */
#include "preview/previewarea.h"

#include "media/mediaplayer.h"
#include "shell/panels.h"
#include "swf/flashcontrol.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

using album::PreviewPanel;

// Panels start hidden; each caller shows the one it needs.
album::ScrollBox* makePanel(QWidget* parent, const char* name) {
    auto* panel = album::makeNamed<album::ScrollBox>(parent, name);
    panel->hide();
    return panel;
}

// Black of an opacity over what lies below, letting the mouse through.
class Shade : public QWidget {
public:
    // Mouse events fall through to the panels beneath. With no system background, only the
    // translucent fill is painted.
    explicit Shade(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void setOpacity(int alpha) {
        // An unchanged alpha schedules no repaint, so setting the same fade every frame costs
        // nothing.
        if (alpha == alpha_) return;
        alpha_ = alpha;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, alpha_));
    }

private:
    int alpha_ = 0;
};

// The five panels that take turns in front; the outro and still panels are
// shown by the preview's own steps.
constexpr PreviewPanel kTakingTurns[] = {PreviewPanel::Welcome, PreviewPanel::Browse, PreviewPanel::BackgroundVideo,
                                         PreviewPanel::Effects, PreviewPanel::Intro};

}  // namespace

PreviewArea::PreviewArea(QWidget* form) {
    using album::makeNamed;
    suiGroupBox2 = makeNamed<QGroupBox>(form, "suiGroupBox2");
    suiGroupBox2->setGeometry(392, 80, 252, 188);
    ScrollBox13 = makePanel(suiGroupBox2, "ScrollBox13");
    jian_jie = makeNamed<TShockwaveFlash>(ScrollBox13, "jian_jie");
    ScrollBox1 = makePanel(suiGroupBox2, "ScrollBox1");
    liu_lan_zhao_pian = makeNamed<TShockwaveFlash>(ScrollBox1, "liu_lan_zhao_pian");
    ScrollBox9 = makePanel(suiGroupBox2, "ScrollBox9");
    WindowsMediaPlayer1 = makeNamed<TWindowsMediaPlayer>(ScrollBox9, "WindowsMediaPlayer1");
    WindowsMediaPlayer1->setUiMode(QStringLiteral("none"));
    // Every caller plays or stops the background video itself after giving it
    // a file.
    WindowsMediaPlayer1->setAutoStart(false);
    ScrollBox10 = makePanel(suiGroupBox2, "ScrollBox10");
    xiao_guo_Flash = makeNamed<TShockwaveFlash>(ScrollBox10, "xiao_guo_Flash");
    ScrollBox11 = makePanel(suiGroupBox2, "ScrollBox11");
    WindowsMediaPlayer3 = makeNamed<TWindowsMediaPlayer>(ScrollBox11, "WindowsMediaPlayer3");
    WindowsMediaPlayer3->setUiMode(QStringLiteral("none"));
    WindowsMediaPlayer3->setAutoStart(false);
    ScrollBox12 = makePanel(suiGroupBox2, "ScrollBox12");
    Pian_Wei_FLASH = makeNamed<TShockwaveFlash>(ScrollBox12, "Pian_Wei_FLASH");
    ScrollBox14 = makePanel(suiGroupBox2, "ScrollBox14");
    Image2 = makeNamed<QLabel>(ScrollBox14, "Image2");

    TrackBar1 = makeNamed<QSlider>(form, "TrackBar1");
    TrackBar1->setOrientation(Qt::Horizontal);
    TrackBar1->setTickPosition(QSlider::NoTicks);
    TrackBar1->setGeometry(384, 272, 265, 8);
    TrackBar1->setEnabled(false);
    Label5 = new QLabel(QStringLiteral("00:00:00"), form);
    Label5->setObjectName(QStringLiteral("Label5"));
    QFont elapsedFont(QStringLiteral("Arial"));
    elapsedFont.setPixelSize(16);
    elapsedFont.setBold(true);
    Label5->setFont(elapsedFont);
    Label5->move(406, 283);
    Label5->adjustSize();
    PreviewMusicBox = new QCheckBox(QStringLiteral("预览时播放音乐"), form);
    PreviewMusicBox->setObjectName(QStringLiteral("PreviewMusicBox"));
    PreviewMusicBox->setChecked(true);
    PreviewMusicBox->setGeometry(344, 484, 160, 20);
    // The shade is created last among the group box's children, so it starts above the panels;
    // setEndingFade still raises it each time it is shown.
    EndingShade = new Shade(suiGroupBox2);
    EndingShade->setObjectName(QStringLiteral("EndingShade"));
    EndingShade->hide();
}

album::ScrollBox* PreviewArea::panel(PreviewPanel which) const {
    switch (which) {
    case PreviewPanel::Welcome:
        return ScrollBox13;
    case PreviewPanel::Browse:
        return ScrollBox1;
    case PreviewPanel::BackgroundVideo:
        return ScrollBox9;
    case PreviewPanel::Effects:
        return ScrollBox10;
    case PreviewPanel::Intro:
        return ScrollBox11;
    case PreviewPanel::Outro:
        return ScrollBox12;
    case PreviewPanel::Still:
        return ScrollBox14;
    }
    // A value outside the seven enumerators falls back to the welcome panel.
    return ScrollBox13;
}

void PreviewArea::showOnly(PreviewPanel which) {
    // Only the five taking-turns panels are hidden here, so a shown outro or still panel stays
    // visible until its own step hides it.
    for (PreviewPanel other : kTakingTurns)
        if (other != which) panel(other)->hide();
    album::ScrollBox* chosen = panel(which);
    chosen->show();
    chosen->raise();
}

void PreviewArea::ShowPreviewPanel(const album::AlbumState& state) { showOnly(album::ChoosePreviewPanel(state)); }

void PreviewArea::placeContent(QWidget* content, album::ScrollBox* panel) {
    // Content fills the group box from its top left; the panel itself is only moved here, not
    // resized.
    content->setGeometry(QRect(QPoint(0, 0), suiGroupBox2->size()));
    panel->placeAt(QPoint(0, 0));
}

void PreviewArea::showWelcome(const QString& welcomeMovie) {
    placeContent(jian_jie, ScrollBox13);
    jian_jie->setMovie(welcomeMovie);
    jian_jie->setFocus();
    ScrollBox13->show();
    ScrollBox13->raise();
    placeContent(liu_lan_zhao_pian, ScrollBox1);
    ScrollBox1->hide();
    // The intro video and the outro movie fill the area, as the effects
    // movie does.
    placeContent(WindowsMediaPlayer3, ScrollBox11);
    placeContent(Pian_Wei_FLASH, ScrollBox12);
    // The still label is only positioned here; StartEffectPlayback sizes it when it takes a still
    // picture.
    Image2->move(0, 0);
    ScrollBox14->placeAt(QPoint(0, 0));
}

void PreviewArea::showTemplate(const QString& templateFile, bool withPhotos) {
    WindowsMediaPlayer1->setGeometry(QRect(QPoint(0, 0), suiGroupBox2->size()));
    WindowsMediaPlayer1->setURL(templateFile);
    // With photos, the background video is loaded but left stopped, because ChoosePreviewPanel
    // then shows the effects panel instead.
    if (withPhotos) WindowsMediaPlayer1->stop();
    else WindowsMediaPlayer1->play();
    ScrollBox9->placeAt(QPoint(0, 0));
    placeContent(xiao_guo_Flash, ScrollBox10);
}

void PreviewArea::loadEffectsMovie(const QString& movie) {
    xiao_guo_Flash->setMovie(movie);
    xiao_guo_Flash->Stop();
}

void PreviewArea::browse(const QString& movie, bool stopPlayers) {
    liu_lan_zhao_pian->setMovie(movie);
    showOnly(PreviewPanel::Browse);
    if (stopPlayers) {
        // Without stopPlayers, the effects movie and the background video keep running behind the
        // browse panel.
        xiao_guo_Flash->Stop();
        WindowsMediaPlayer1->pause();
    }
}

void PreviewArea::setEndingFade(double gain) {
    // Any gain of 1 or more, and also NaN, hides the shade instead of painting a clear one.
    if (!(gain < 1)) {
        EndingShade->hide();
        return;
    }
    // Gain is clamped at 0 from below and turned into alpha as (1 - gain) × 255, rounded. Gain 0.5
    // gives 127.5, which rounds to 128; gain -0.2 gives 255. The cast holds because the
    // constructor creates EndingShade as a Shade.
    static_cast<Shade*>(EndingShade)->setOpacity(static_cast<int>(std::lround((1 - std::max(gain, 0.0)) * 255)));
    EndingShade->setGeometry(QRect(QPoint(0, 0), suiGroupBox2->size()));
    EndingShade->show();
    EndingShade->raise();
}

void PreviewArea::stopAll() {
    WindowsMediaPlayer1->stop();
    WindowsMediaPlayer3->stop();
    xiao_guo_Flash->Stop();
    // Rewinding to frame 0 puts the effects movie back at its start for the next preview.
    xiao_guo_Flash->setFrameNum(0);
}
