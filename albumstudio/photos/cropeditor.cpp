/*
 * A modal crop editor dialog with a photo list, a stage on which the crop movie's control
 * (ShockwaveFlash1 inside ScrollBox1) is dragged and zoomed under a fixed red frame, three sliders
 * and three buttons. Loading a photo decodes its upright source, writes the crop movie's picture,
 * places the control with ControlOnStage from the row's stored framing and reloads the movie.
 * Saving reads the framing back with PlacementOnStage and passes it to SaveCrop. The handlers
 * share loadedRow_, CropPhotoIndex, upright_, stored_ (the framing the control was last placed by)
 * and space_. While a load or save runs, busy_ and setEditing keep other handlers out.
 */
#include "photos/cropeditor.h"

#include "pm/message.h"
#include "shell/albumhost.h"
#include "shell/panels.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

const QString kCaption = QStringLiteral("照片剪辑");
// Layout sizes in pixels. FormResize stacks the groups of this width from the dialog's bottom edge
// upwards.
constexpr int kGroupWidth = 220;
constexpr int kSliderGroupHeight = 56;
constexpr int kButtonGroupHeight = 120;

// The colour around the photo, in the crop movie and in the saved picture: the
// one photo import uses.
QColor pictureBackground() { return QApplication::palette().color(QPalette::Base); }

// A titled group box carrying an object name. Its contents are laid out by the caller.
QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& title) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A horizontal slider that fills its group through a vertical layout. Its range and value are set
// only by resetSliders.
QSlider* makeSlider(QGroupBox* group, const char* name) {
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(slider);
    return slider;
}

// One of the four one-pixel red lines that draw the crop frame. It lets the mouse through, so a
// press on the frame reaches the stage or control beneath and still starts a drag.
QFrame* makeEdge(QWidget* stage, const char* name) {
    auto* edge = new QFrame(stage);
    edge->setObjectName(QString::fromLatin1(name));
    edge->setAutoFillBackground(true);
    QPalette palette = edge->palette();
    palette.setColor(QPalette::Window, Qt::red);
    edge->setPalette(palette);
    edge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return edge;
}

}  // namespace

// Builds the widgets only. Their geometry comes from FormResize and the photo from FormShow's
// queued load, both of which run when the dialog is shown.
TForm3::TForm3(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(kCaption);
    setModal(true);
    resize(1000, 700);

    suiImagePanel1 = new QFrame(this);
    suiImagePanel1->setObjectName(QStringLiteral("suiImagePanel1"));
    suiImagePanel1->setAutoFillBackground(true);
    // The stage has the colour around the photo, so that bands beside a
    // photo zoomed out look as they will be saved.
    QPalette stagePalette = suiImagePanel1->palette();
    stagePalette.setColor(QPalette::Window, pictureBackground());
    suiImagePanel1->setPalette(stagePalette);
    ScrollBox1 = new album::ScrollBox(suiImagePanel1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ShockwaveFlash1 = new TShockwaveFlash(ScrollBox1);
    ShockwaveFlash1->setObjectName(QStringLiteral("ShockwaveFlash1"));
    // The control starts at the movie stage's shape, 600 pixels wide. controlRect treats
    // ScrollBox1's position as the control's position on the stage.
    ShockwaveFlash1->setGeometry(QRect(QPoint(0, 0), album::CropControlSize(600)));
    ScrollBox1->fitToContent();
    connect(ShockwaveFlash1, &TShockwaveFlash::OnFSCommand, this, &TForm3::ShockwaveFlash1FSCommand);
    // The edges are left (2), top (3), right (4) and bottom (5). frameRect reads the frame back
    // from edges 2 and 3.
    suiImagePanel2 = makeEdge(suiImagePanel1, "suiImagePanel2");
    suiImagePanel3 = makeEdge(suiImagePanel1, "suiImagePanel3");
    suiImagePanel4 = makeEdge(suiImagePanel1, "suiImagePanel4");
    suiImagePanel5 = makeEdge(suiImagePanel1, "suiImagePanel5");

    suiGroupBox1 = makeGroup(this, "suiGroupBox1", QStringLiteral("照片列表"));
    suiListView1 = new QTreeWidget(suiGroupBox1);
    suiListView1->setObjectName(QStringLiteral("suiListView1"));
    suiListView1->setHeaderLabels({QStringLiteral("照片名称")});
    suiListView1->setRootIsDecorated(false);
    suiListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    suiListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(suiListView1, &QTreeWidget::itemClicked, this, &TForm3::suiListView1Click);
    connect(suiListView1, &QTreeWidget::itemDoubleClicked, this, &TForm3::suiListView1DblClick);

    suiGroupBox2 = makeGroup(this, "suiGroupBox2", QStringLiteral("左右移动"));
    suiTrackBar1 = makeSlider(suiGroupBox2, "suiTrackBar1");
    suiGroupBox3 = makeGroup(this, "suiGroupBox3", QStringLiteral("上下移动"));
    suiTrackBar2 = makeSlider(suiGroupBox3, "suiTrackBar2");
    suiGroupBox4 = makeGroup(this, "suiGroupBox4", QStringLiteral("放大缩小"));
    suiTrackBar3 = makeSlider(suiGroupBox4, "suiTrackBar3");
    connect(suiTrackBar1, &QSlider::valueChanged, this, &TForm3::suiTrackBar1Change);
    connect(suiTrackBar2, &QSlider::valueChanged, this, &TForm3::suiTrackBar2Change);
    connect(suiTrackBar3, &QSlider::valueChanged, this, &TForm3::suiTrackBar3Change);

    suiGroupBox5 = makeGroup(this, "suiGroupBox5", QString());
    auto* buttons = new QVBoxLayout(suiGroupBox5);
    auto makeButton = [&](const char* name, const QString& caption, void (TForm3::*handler)()) {
        auto* button = new QPushButton(caption, suiGroupBox5);
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    suiButton1 = makeButton("suiButton1", QStringLiteral("保存剪辑"), &TForm3::suiButton1Click);
    suiButton2 = makeButton("suiButton2", QStringLiteral("清除剪辑"), &TForm3::suiButton2Click);
    suiButton3 = makeButton("suiButton3", QStringLiteral("返       回"), &TForm3::suiButton3Click);

    // The photo follows the mouse: drag it, turn the wheel to zoom.
    for (QWidget* watched : {static_cast<QWidget*>(ShockwaveFlash1), static_cast<QWidget*>(ScrollBox1),
                             static_cast<QWidget*>(suiImagePanel1)}) {
        watched->installEventFilter(this);
        watched->setCursor(Qt::OpenHandCursor);
    }
    // The stage can take focus: a press gives it focus so that arrow keys reach handleKey.
    suiImagePanel1->setFocusPolicy(Qt::StrongFocus);
    for (QSlider* slider : {suiTrackBar1, suiTrackBar2, suiTrackBar3}) slider->setSingleStep(1);
}

// The frame is rebuilt from the edges' current geometry rather than kept. FormResize therefore
// reads it before moving the edges to get the old frame.
QRect TForm3::frameRect() const {
    return QRect(suiImagePanel2->x(), suiImagePanel3->y(), suiImagePanel3->width(), suiImagePanel2->height());
}

// FormShow resets the state and queues the load, then FormResize lays out. The queued load runs
// after this, so it sees the laid-out frame.
void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
    FormResize();
}

// Layout only while visible. The first layout is done by showEvent.
void TForm3::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isVisible()) FormResize();
}

// Each show starts over: the list is refilled from state.photos and nothing counts as loaded.
// CropMovieName is reset so that the first loadCropMovie flips it to "zpjj2".
void TForm3::FormShow() {
    suiListView1->clear();
    const album::AlbumState& state = host_.state();
    for (const album::PhotoRow& row : state.photos) suiListView1->addTopLevelItem(new QTreeWidgetItem({row.name}));
    loadedRow_ = -1;
    upright_ = QImage();
    // The frame takes the shape of the pictures the loaded template shows.
    space_ = album::CropFrameSpace(state);
    stored_ = album::kImportPlacement;
    CropMovieName = QStringLiteral("zpjj1");
    // The editor opens on the photo selected in the main window (photo 1 when
    // none is), loaded once the window is laid out.
    int row = host_.selectedPhotoRow();
    // A main-window row of -1 or past the end falls back to row 0. With no photos, row 0 is not
    // below the item count, so nothing is selected or loaded.
    if (row < 0 || row >= state.photos.size()) row = 0;
    CropPhotoIndex = row;
    if (row < suiListView1->topLevelItemCount()) {
        suiListView1->setCurrentItem(suiListView1->topLevelItem(row));
        // Only one load is queued, however often the dialog is shown. The timer rechecks
        // visibility and busy_ because the dialog may be closed or busy by the time it fires.
        if (!loadPending_) {
            loadPending_ = true;
            QTimer::singleShot(0, this, [this] {
                loadPending_ = false;
                if (isVisible() && !busy_) loadPhoto(CropPhotoIndex);
            });
        }
    }
}

// Example: in a 1000 x 700 dialog the groups sit at x 770. The buttons are at y 560, the sliders
// at y 504, 448 and 392, and the list group spans y 30 to 392. The stage is 765 x 645 at (3, 35).
void TForm3::FormResize() {
    const int W = width();
    const int H = height();
    const int left = W - kGroupWidth - 10;
    suiGroupBox5->setGeometry(left, H - kButtonGroupHeight - 20, kGroupWidth, kButtonGroupHeight);
    suiGroupBox4->setGeometry(left, suiGroupBox5->y() - kSliderGroupHeight, kGroupWidth, kSliderGroupHeight);
    suiGroupBox3->setGeometry(left, suiGroupBox4->y() - kSliderGroupHeight, kGroupWidth, kSliderGroupHeight);
    suiGroupBox2->setGeometry(left, suiGroupBox3->y() - kSliderGroupHeight, kGroupWidth, kSliderGroupHeight);
    suiGroupBox1->setGeometry(left, 30, kGroupWidth, std::max(40, suiGroupBox2->y() - 30));
    suiListView1->setGeometry(5, 18, kGroupWidth - 10, std::max(10, suiGroupBox1->height() - 10 - 18));
    suiImagePanel1->setGeometry(3, 35, std::max(1, W - 3 - kGroupWidth - 12), std::max(1, H - 35 - 20));

    const QRect oldFrame = frameRect();
    // For that 765 x 645 stage, the frame keeps space_'s shape with a height of at most 625 and a
    // width of at most 745, centred.
    const QRect frame = album::CropFrame(suiImagePanel1->size(), space_);
    // The right and bottom lines sit at left + width and top + height, one pixel outside the
    // frame, so the red lines enclose it.
    suiImagePanel2->setGeometry(frame.left(), frame.top(), 1, frame.height());
    suiImagePanel3->setGeometry(frame.left(), frame.top(), frame.width(), 1);
    suiImagePanel4->setGeometry(frame.left() + frame.width(), frame.top(), 1, frame.height());
    suiImagePanel5->setGeometry(frame.left(), frame.top() + frame.height(), frame.width(), 1);
    for (QFrame* edge : {suiImagePanel2, suiImagePanel3, suiImagePanel4, suiImagePanel5}) {
        edge->show();
        edge->raise();
    }
    // The frame moved or grew: the photo keeps the framing it showed.
    if (!upright_.isNull() && frame != oldFrame) {
        stored_ = album::PlacementOnStage(oldFrame, upright_.size(), controlRect(), stored_);
        const QRect control = album::ControlOnStage(frame, upright_.size(), stored_);
        if (!control.isEmpty()) placeControl(control.topLeft(), control.size());
        resetSliders();
    }
}

// Only the list and the three buttons are switched; the sliders stay as they are.
void TForm3::setEditing(bool enabled) {
    for (QWidget* control : {static_cast<QWidget*>(suiListView1), static_cast<QWidget*>(suiButton1),
                             static_cast<QWidget*>(suiButton2), static_cast<QWidget*>(suiButton3)})
        control->setEnabled(enabled);
}

// A click on the loaded photo does nothing. Another row (or any row when nothing is loaded) first
// asks about unsaved framing; on Cancel the list goes back to the loaded row.
void TForm3::showClickedRow() {
    QTreeWidgetItem* item = suiListView1->currentItem();
    if (!item || busy_) return;
    const int row = suiListView1->indexOfTopLevelItem(item);
    // A click loads the photo, so the photo shown is always the one saved;
    // a framing not saved yet is offered for saving first.
    if (row != loadedRow_ || upright_.isNull()) {
        if (!confirmLeaving()) {
            if (loadedRow_ >= 0 && loadedRow_ < suiListView1->topLevelItemCount())
                suiListView1->setCurrentItem(suiListView1->topLevelItem(loadedRow_));
            return;
        }
        CropPhotoIndex = row;
        loadPhoto(row);
    }
}

void TForm3::suiListView1Click() { showClickedRow(); }

void TForm3::suiListView1DblClick() { showClickedRow(); }

// The control's rectangle in stage coordinates: its box's position with the flash control's size.
QRect TForm3::controlRect() const { return QRect(ScrollBox1->pos(), ShockwaveFlash1->size()); }

// True only when an image is decoded, the list index agrees with the loaded row, and that row
// still exists in the album's photo list.
bool TForm3::photoLoaded() const {
    return !upright_.isNull() && loadedRow_ == CropPhotoIndex && loadedRow_ >= 0 &&
           loadedRow_ < host_.state().photos.size();
}

// The flash control sits at its box's origin, and the box is moved on the stage. The edges are
// raised again so the frame stays drawn above the control.
void TForm3::placeControl(const QPoint& stagePosition, const QSize& size) {
    ShockwaveFlash1->setGeometry(QRect(QPoint(0, 0), size));
    ScrollBox1->placeAt(stagePosition);
    for (QFrame* edge : {suiImagePanel2, suiImagePanel3, suiImagePanel4, suiImagePanel5}) edge->raise();
}

// Each call alternates the movie file name, then pumps events for up to kMovieWaitMs until
// ShockwaveFlash1FSCommand records "wan_cheng". The caller must clear CropMovieReady first, or an
// earlier answer would end the wait at once.
bool TForm3::loadCropMovie() {
    CropMovieName = album::FlipCropMovieName(CropMovieName);
    ShockwaveFlash1->setMovie(host_.state().workDir + album::workfiles::CropDir + u'/' + CropMovieName +
                              QStringLiteral(".swf"));
    ScrollBox1->setFocus();
    ShockwaveFlash1->setFocus();
    QDeadlineTimer deadline(kMovieWaitMs);
    while (CropMovieReady != QStringLiteral("wan_cheng") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (CropMovieReady == QStringLiteral("wan_cheng")) return true;
    pm::showMessage(this, QStringLiteral("照片没有显示出来,剪辑影片没有响应,请重试."), kCaption);
    return false;
}

// Decoding or writing the movie's picture may fail; the decode error is turned into a Status so
// both failures take one path. On failure CropPhotoIndex goes back to loadedRow_, which is -1 when
// nothing was loaded.
void TForm3::loadPhoto(int row) {
    album::AlbumState& state = host_.state();
    if (row < 0 || row >= state.photos.size()) return;
    busy_ = true;
    setEditing(false);
    auto upright = album::LoadCropSource(state, row);
    const pm::Status shown = upright ? album::WriteCropMoviePhoto(state.workDir, *upright, pictureBackground())
                                     : pm::Status(pm::makeError(upright.error()));
    if (!shown) {
        pm::showMessage(this, QStringLiteral("无法显示照片 \"%1\": %2").arg(state.photos[row].name, shown.error()),
                        kCaption);
        // The list goes back to the photo still on the stage, if any.
        CropPhotoIndex = loadedRow_;
        if (loadedRow_ >= 0 && loadedRow_ < suiListView1->topLevelItemCount())
            suiListView1->setCurrentItem(suiListView1->topLevelItem(loadedRow_));
        else suiListView1->clearSelection();
        setEditing(true);
        busy_ = false;
        return;
    }
    // From here the load has succeeded. The stored crop row is converted into the frame shown
    // (space_), so a crop made in another stage's frame shows as that frame's pictures show it.
    CropPhotoIndex = row;
    loadedRow_ = row;
    upright_ = std::move(*upright);
    stored_ = album::PlacementInSpace(album::PlacementOf(state, row), upright_.size(), space_);
    const QRect frame = frameRect();
    QRect control = album::ControlOnStage(frame, upright_.size(), stored_);
    // When ControlOnStage gives no rectangle, the control falls back to the frame's width at the
    // frame's top-left corner.
    if (control.isEmpty()) control = QRect(frame.topLeft(), album::CropControlSize(frame.width()));
    placeControl(control.topLeft(), control.size());
    CropMovieReady.clear();
    loadCropMovie();
    resetSliders();
    setEditing(true);
    busy_ = false;
}

// Signals are blocked so that setting ranges and values does not call the change handlers and move
// the control. A position outside a range shows clamped on its slider, while the control stays
// put. The page step is a twentieth of the range, at least 1: a 100..700 range pages by 30.
void TForm3::resetSliders() {
    const QSignalBlocker block1(suiTrackBar1), block2(suiTrackBar2), block3(suiTrackBar3);
    // Each slider covers what is useful, in stage pixels: the moves that keep
    // the photo under the frame's centre, and zooms from a third of the
    // frame's width to six times it.
    const album::CropSliderRanges ranges = album::CropSliders(frameRect(), controlRect());
    suiTrackBar1->setRange(ranges.horizontal.minimum, ranges.horizontal.maximum);
    suiTrackBar1->setValue(ScrollBox1->x());
    suiTrackBar2->setRange(ranges.vertical.minimum, ranges.vertical.maximum);
    suiTrackBar2->setValue(ScrollBox1->y());
    suiTrackBar3->setRange(ranges.zoom.minimum, ranges.zoom.maximum);
    suiTrackBar3->setValue(ShockwaveFlash1->width());
    for (QSlider* slider : {suiTrackBar1, suiTrackBar2, suiTrackBar3})
        slider->setPageStep(std::max(1, (slider->maximum() - slider->minimum()) / 20));
}

void TForm3::suiTrackBar1Change(int position) { ScrollBox1->move(position, ScrollBox1->y()); }

void TForm3::suiTrackBar2Change(int position) { ScrollBox1->move(ScrollBox1->x(), position); }

// Focus goes back to the flash control, whose key presses the event filter passes to handleKey.
void TForm3::suiTrackBar3Change(int position) {
    zoomTo(position);
    ScrollBox1->setFocus();
    ShockwaveFlash1->setFocus();
}

// The ranges depend on the control's size and position, so they are recomputed after every zoom.
void TForm3::zoomTo(int width) {
    // The control keeps the movie stage's shape, so the photo shows whole;
    // the point under the frame's centre stays there.
    const QRect zoomed = album::ZoomAbout(controlRect(), album::CropControlSize(width), frameRect().center());
    placeControl(zoomed.topLeft(), zoomed.size());
    resetSliders();
}

// Keyboard moves are ignored while nothing is loaded or a load or save runs.
void TForm3::nudge(const QPoint& delta) {
    if (!photoLoaded() || busy_) return;
    ScrollBox1->move(ScrollBox1->pos() + delta);
    resetSliders();
}

// Nothing on the stage reacts until a photo is loaded. The drag uses global mouse positions mapped
// to the stage, because the watched control itself moves under the mouse and its local coordinates
// would drift.
bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (!photoLoaded() || busy_) return QDialog::eventFilter(watched, event);
    const auto stagePoint = [this](QMouseEvent* mouse) {
        return suiImagePanel1->mapFromGlobal(mouse->globalPosition().toPoint());
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        dragging_ = true;
        dragStart_ = stagePoint(mouse);
        dragControlStart_ = ScrollBox1->pos();
        suiImagePanel1->setFocus();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!dragging_ || !(mouse->buttons() & Qt::LeftButton)) break;
        ScrollBox1->move(dragControlStart_ + stagePoint(mouse) - dragStart_);
        resetSliders();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!dragging_) break;
        dragging_ = false;
        return true;
    case QEvent::KeyPress:
        if (handleKey(static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::Wheel: {
        // One wheel notch is 120. A smaller delta gives zero notches and passes on unhandled. Each
        // notch scales the width by 1.1: one notch takes 600 to 660, two take it to 726, and minus
        // one takes it to 545.
        const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        if (notches == 0) break;
        zoomTo(qRound(ShockwaveFlash1->width() * std::pow(1.1, notches)));
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) QDialog::keyPressEvent(event);
}

// Arrow and zoom keys are consumed even when nothing is loaded, so they do not fall through to the
// dialog. Example: + takes width 600 to 630, and - takes it to 571.
bool TForm3::handleKey(QKeyEvent* event) {
    // Arrows nudge the photo a pixel (ten with Shift); + and - zoom.
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Left:
        nudge({-step, 0});
        return true;
    case Qt::Key_Right:
        nudge({step, 0});
        return true;
    case Qt::Key_Up:
        nudge({0, -step});
        return true;
    case Qt::Key_Down:
        nudge({0, step});
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (photoLoaded() && !busy_) zoomTo(qRound(ShockwaveFlash1->width() * 1.05));
        return true;
    case Qt::Key_Minus:
        if (photoLoaded() && !busy_) zoomTo(qRound(ShockwaveFlash1->width() / 1.05));
        return true;
    default:
        return false;
    }
}

// PlacementOnStage gives back stored_ itself for a control still where ControlOnStage put it, so
// only a real move or zoom counts as unsaved.
bool TForm3::hasUnsavedFraming() const {
    return photoLoaded() && album::PlacementOnStage(frameRect(), upright_.size(), controlRect(), stored_) != stored_;
}

// The answers follow the button list: 0 saves and proceeds only if the save succeeded, 1 proceeds
// without saving, and anything else cancels. No prompt is shown while busy_.
bool TForm3::confirmLeaving() {
    if (busy_ || !hasUnsavedFraming()) return true;
    const int answer = pm::askQuestion(
        this, QStringLiteral("照片 \"%1\" 的剪辑还没有保存. 要保存吗?").arg(host_.state().photos[loadedRow_].name),
        kCaption, {QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")});
    if (answer == 0) return saveShownFraming(false);
    return answer == 1;
}

// Closing the window goes through the same prompt; Cancel or a failed save keeps the dialog open.
void TForm3::closeEvent(QCloseEvent* event) {
    if (!confirmLeaving()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape and other rejects also go through the prompt.
void TForm3::reject() {
    if (confirmLeaving()) QDialog::reject();
}

// Saves for CropPhotoIndex, which photoLoaded has checked equals the loaded row. stored_ and the
// main window's tables and page strip change only on success; on failure SaveCrop leaves the files
// and row as they were.
bool TForm3::saveFraming(const album::CropPlacement& placement, const QString& caption) {
    const pm::Status saved = album::SaveCrop(host_.state(), CropPhotoIndex, upright_, placement, pictureBackground());
    if (!saved) {
        pm::showMessage(this, QStringLiteral("无法保存照片: %1").arg(saved.error()), caption);
        return false;
    }
    stored_ = placement;
    host_.ShowAlbumTables();
    host_.RefreshPageStrip(true);
    return true;
}

void TForm3::suiButton1Click() { saveShownFraming(true); }

// announce is false when saving from the leave prompt, so only the button shows the success
// message.
bool TForm3::saveShownFraming(bool announce) {
    if (busy_ || !photoLoaded()) return false;
    busy_ = true;
    setEditing(false);
    const album::CropPlacement placement =
        album::PlacementOnStage(frameRect(), upright_.size(), controlRect(), stored_);
    const QString caption = QStringLiteral("保存剪辑");
    const bool saved = saveFraming(placement, caption);
    if (saved && announce) pm::showMessage(this, QStringLiteral("保存剪辑成功."), caption);
    setEditing(true);
    busy_ = false;
    return saved;
}

// Stores the import framing in the album picture's frame. stored_ is then converted into space_,
// and the control is re-placed so the frame shows that framing; hasUnsavedFraming compares against
// this converted value.
void TForm3::suiButton2Click() {
    if (busy_ || !photoLoaded()) return;
    busy_ = true;
    setEditing(false);
    const QString caption = QStringLiteral("清除剪辑");
    if (saveFraming(album::kImportPlacement, caption)) {
        stored_ = album::PlacementInSpace(album::kImportPlacement, upright_.size(), space_);
        const QRect control = album::ControlOnStage(frameRect(), upright_.size(), stored_);
        if (!control.isEmpty()) placeControl(control.topLeft(), control.size());
        resetSliders();
        pm::showMessage(this, QStringLiteral("清除剪辑成功."), caption);
    }
    setEditing(true);
    busy_ = false;
}

// The return button closes with accept only after the unsaved-framing prompt allows it.
void TForm3::suiButton3Click() {
    if (confirmLeaving()) accept();
}

// Only "wan_cheng" is recorded; loadCropMovie waits for it after each reload, and any other
// command is ignored.
void TForm3::ShockwaveFlash1FSCommand(const QString& command, const QString&) {
    if (command == QStringLiteral("wan_cheng")) CropMovieReady = command;
}
