#pragma once
// TForm3: the photo crop editor. The user picks a photo, moves and zooms it
// under a red frame, and saves the framed area as the photo's album picture,
// or resets it to the import framing. The photo is shown upright by the crop
// movie, which displays "jjzp/zpjj.jpg" and reports "wan_cheng" once loaded;
// the picture saved is drawn from the photo's source by the framing the frame
// shows (album/crop.h), so what the frame shows is what the album gets.

#include "photos/crop.h"

#include <QDialog>
#include <QImage>

class QFrame;
class QKeyEvent;
class QGroupBox;
class QPushButton;
class QSlider;
class QTreeWidget;
class TShockwaveFlash;

namespace album {
class AlbumHost;
class ScrollBox;
}  // namespace album

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(album::AlbumHost& host);

    // How long a load waits for the crop movie's "wan_cheng".
    static constexpr int kMovieWaitMs = 5000;

    int CropPhotoIndex = 0;
    QString CropMovieName;
    QString CropMovieReady;

    QFrame* suiImagePanel1 = nullptr;  // stage
    album::ScrollBox* ScrollBox1 = nullptr;
    TShockwaveFlash* ShockwaveFlash1 = nullptr;
    QFrame* suiImagePanel2 = nullptr;   // frame: left edge
    QFrame* suiImagePanel3 = nullptr;   // top edge
    QFrame* suiImagePanel4 = nullptr;   // right edge
    QFrame* suiImagePanel5 = nullptr;   // bottom edge
    QGroupBox* suiGroupBox1 = nullptr;  // photo list
    QGroupBox* suiGroupBox2 = nullptr;  // 左右移动
    QGroupBox* suiGroupBox3 = nullptr;  // 上下移动
    QGroupBox* suiGroupBox4 = nullptr;  // 放大缩小
    QGroupBox* suiGroupBox5 = nullptr;  // buttons
    QTreeWidget* suiListView1 = nullptr;
    QSlider* suiTrackBar1 = nullptr;
    QSlider* suiTrackBar2 = nullptr;
    QSlider* suiTrackBar3 = nullptr;
    QPushButton* suiButton1 = nullptr;  // 保存剪辑
    QPushButton* suiButton2 = nullptr;  // 清除剪辑
    QPushButton* suiButton3 = nullptr;  // 返回

    // The crop frame's inside on the stage.
    QRect frameRect() const;

public slots:
    void FormShow();
    void FormResize();
    void suiListView1Click();
    void suiListView1DblClick();
    void suiTrackBar1Change(int position);
    void suiTrackBar2Change(int position);
    void suiTrackBar3Change(int position);
    void suiButton1Click();  // save
    void suiButton2Click();  // clear
    void suiButton3Click();  // close
    void ShockwaveFlash1FSCommand(const QString& command, const QString& args);

    // Whether the frame shows another framing than the one stored for the
    // photo shown.
    bool hasUnsavedFraming() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // Drags the photo with the mouse and zooms it with the wheel.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEditing(bool enabled);
    // Loads photo `row`: its upright source into the crop movie, the control
    // placed so that the frame shows the row's stored framing.
    void loadPhoto(int row);
    // Loads the clicked row unless it is the photo already shown.
    void showClickedRow();
    // Points the crop movie at the next copy and waits for its report; false
    // (after telling the user) when it does not come in time.
    bool loadCropMovie();
    // Stores `placement` as the framing of the photo shown, then shows the
    // new picture in the main window.
    bool saveFraming(const album::CropPlacement& placement, const QString& caption);
    void resetSliders();
    void placeControl(const QPoint& stagePosition, const QSize& size);
    // The editor's keys: arrows nudge, + and - zoom. False for other keys.
    bool handleKey(QKeyEvent* event);
    // Moves the photo by `delta` stage pixels.
    void nudge(const QPoint& delta);
    // Gives the photo control `width` (keeping its shape), zoomed about the
    // frame's centre.
    void zoomTo(int width);
    // With an unsaved framing, asks whether to save it first; false when the
    // user cancels (or the save fails).
    bool confirmLeaving();
    bool saveShownFraming(bool announce);
    // The photo control's rectangle on the stage.
    QRect controlRect() const;
    // Whether the photo of CropPhotoIndex is loaded and can be saved.
    bool photoLoaded() const;

    album::AlbumHost& host_;
    bool busy_ = false;
    // A drag of the photo: where it began and where the control was.
    bool dragging_ = false;
    QPoint dragStart_;
    QPoint dragControlStart_;
    bool loadPending_ = false;
    // The photo shown: its row, its upright source and the framing the
    // control was placed by (-1 and a null image when none).
    int loadedRow_ = -1;
    QImage upright_;
    album::CropPlacement stored_ = album::kImportPlacement;
    // The frame's coordinates: the album picture's, or the stage's shape.
    QSize space_ = album::kAlbumPicture;
};
