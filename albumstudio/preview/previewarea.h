#pragma once
// The main window's preview area: the group box `suiGroupBox2` with its seven
// panels and their movies and players, the preview's progress bar `TrackBar1`
// and the elapsed-time label `Label5`. Controls keep their designer names (also
// their object names). The main window owns one; feature windows reach it
// through the album host.

#include "preview/previewpanel.h"

#include <QPoint>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;
class QWidget;
class TShockwaveFlash;
class TWindowsMediaPlayer;

namespace album {
class ScrollBox;
}

class PreviewArea {
public:
    // Builds the area on `form` (the main window's client area); every panel
    // starts hidden.
    explicit PreviewArea(QWidget* form);
    PreviewArea(const PreviewArea&) = delete;
    PreviewArea& operator=(const PreviewArea&) = delete;

    QGroupBox* suiGroupBox2 = nullptr;
    album::ScrollBox* ScrollBox13 = nullptr;  // WelcomePanel
    TShockwaveFlash* jian_jie = nullptr;
    album::ScrollBox* ScrollBox1 = nullptr;  // BrowsePanel
    TShockwaveFlash* liu_lan_zhao_pian = nullptr;
    album::ScrollBox* ScrollBox9 = nullptr;  // BackgroundVideoPanel
    TWindowsMediaPlayer* WindowsMediaPlayer1 = nullptr;
    album::ScrollBox* ScrollBox10 = nullptr;  // EffectsPanel
    TShockwaveFlash* xiao_guo_Flash = nullptr;
    album::ScrollBox* ScrollBox11 = nullptr;  // IntroPanel
    TWindowsMediaPlayer* WindowsMediaPlayer3 = nullptr;
    album::ScrollBox* ScrollBox12 = nullptr;  // OutroPanel
    TShockwaveFlash* Pian_Wei_FLASH = nullptr;
    album::ScrollBox* ScrollBox14 = nullptr;  // StillPanel
    QLabel* Image2 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* Label5 = nullptr;  // ElapsedLabel
    // "预览时播放音乐": the preview plays the album's songs (on by default).
    QCheckBox* PreviewMusicBox = nullptr;
    // Black over the whole area, as opaque as the album's fading end asks;
    // hidden while the picture is shown as it is.
    QWidget* EndingShade = nullptr;

    album::ScrollBox* panel(album::PreviewPanel which) const;

    // Shows `which` and brings it to the front. Of the welcome, browse,
    // background-video, effects and intro panels the others are hidden; the
    // outro and still panels are left as they are unless chosen.
    void showOnly(album::PreviewPanel which);
    // showOnly the panel the album state calls for.
    void ShowPreviewPanel(const album::AlbumState& state);

    // Start-up: the welcome movie in front, the browse, intro and outro
    // panels ready and hidden, the still picture placed.
    void showWelcome(const QString& welcomeMovie);

    // The template's background video, played (no photos) or stopped (photos),
    // and the effects movie's panel laid out over the area.
    void showTemplate(const QString& templateFile, bool withPhotos);
    // Loads `movie` into the effects control, stopped.
    void loadEffectsMovie(const QString& movie);
    // Shows `movie` (a browse movie) in the browse panel in front; with
    // `stopPlayers` the effects movie stops and the background video pauses.
    void browse(const QString& movie, bool stopPlayers);

    // The effects movie stopped at frame 0, the background and intro videos
    // stopped.
    void stopAll();

    // Shows the area's picture multiplied by `gain` (1: as it is, 0: black)
    // by covering it with the shade.
    void setEndingFade(double gain);

private:
    // Gives `content` the area's size and places its panel at the top left.
    void placeContent(QWidget* content, album::ScrollBox* panel);
};
