#include "photos/cropeditor.h"

#include "pm/message.h"
#include "shell/jpeghelpers.h"
#include "shell/albumhost.h"
#include "shell/panels.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("照片剪辑");
constexpr int kGroupWidth = 220;
constexpr int kSliderGroupHeight = 56;
constexpr int kButtonGroupHeight = 120;

QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& title) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QSlider* makeSlider(QGroupBox* group, const char* name) {
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(slider);
    return slider;
}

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

TForm3::TForm3(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(kCaption);
    setModal(true);
    resize(1000, 700);

    suiImagePanel1 = new QFrame(this);
    suiImagePanel1->setObjectName(QStringLiteral("suiImagePanel1"));
    suiImagePanel1->setAutoFillBackground(true);
    QPalette white = suiImagePanel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    suiImagePanel1->setPalette(white);
    ScrollBox1 = new album::ScrollBox(suiImagePanel1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ShockwaveFlash1 = new TShockwaveFlash(ScrollBox1);
    ShockwaveFlash1->setObjectName(QStringLiteral("ShockwaveFlash1"));
    ShockwaveFlash1->setGeometry(QRect(QPoint(0, 0), album::kCropClearedControl));
    ScrollBox1->fitToContent();
    connect(ShockwaveFlash1, &TShockwaveFlash::OnFSCommand, this, &TForm3::ShockwaveFlash1FSCommand);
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
}

QRect TForm3::frameRect() const {
    return QRect(suiImagePanel2->x(), suiImagePanel3->y(), suiImagePanel3->width(), suiImagePanel2->height());
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
    FormResize();
}

void TForm3::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isVisible()) FormResize();
}

void TForm3::FormShow() {
    suiListView1->clear();
    for (const album::PhotoRow& row : host_.state().photos)
        suiListView1->addTopLevelItem(new QTreeWidgetItem({row.name}));
    if (suiListView1->topLevelItemCount() > 0)
        suiListView1->setCurrentItem(suiListView1->topLevelItem(0));
    // The photo shown after opening is photo 1, so that is the one saved.
    CropPhotoIndex = 0;
    CropMovieName = QStringLiteral("zpjj1");
}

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

    const QRect frame = album::CropFrame(suiImagePanel1->size());
    suiImagePanel2->setGeometry(frame.left(), frame.top(), 1, frame.height());
    suiImagePanel3->setGeometry(frame.left(), frame.top(), frame.width(), 1);
    suiImagePanel4->setGeometry(frame.left() + frame.width(), frame.top(), 1, frame.height());
    suiImagePanel5->setGeometry(frame.left(), frame.top() + frame.height(), frame.width(), 1);
    for (QFrame* edge : {suiImagePanel2, suiImagePanel3, suiImagePanel4, suiImagePanel5}) {
        edge->show();
        edge->raise();
    }
    // Resizing moves the frame; the photo being edited is placed and rendered
    // again under it (after the resize settles, once).
    if (!loadPending_ && !host_.state().photos.isEmpty()) {
        loadPending_ = true;
        QTimer::singleShot(0, this, [this] {
            loadPending_ = false;
            if (isVisible() && !busy_) loadPhoto(CropPhotoIndex);
        });
    }
}

void TForm3::setEditing(bool enabled) {
    for (QWidget* control : {static_cast<QWidget*>(suiListView1), static_cast<QWidget*>(suiButton1),
                             static_cast<QWidget*>(suiButton2), static_cast<QWidget*>(suiButton3)})
        control->setEnabled(enabled);
}

void TForm3::suiListView1Click() {
    QTreeWidgetItem* item = suiListView1->currentItem();
    if (item) CropPhotoIndex = suiListView1->indexOfTopLevelItem(item);
}

void TForm3::suiListView1DblClick() {
    suiListView1Click();
    if (!busy_) loadPhoto(CropPhotoIndex);
}

void TForm3::placeControl(const QPoint& stagePosition, const QSize& size) {
    ShockwaveFlash1->setGeometry(QRect(QPoint(0, 0), size));
    ScrollBox1->placeAt(stagePosition);
    for (QFrame* edge : {suiImagePanel2, suiImagePanel3, suiImagePanel4, suiImagePanel5}) edge->raise();
}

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

bool TForm3::writeWorkFile(int row, const QSize& size, const QPoint& offset, const QString& caption) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ShockwaveFlash1->PaintTo(&picture, offset);
    const pm::Status saved =
        album::SaveBitmapAsJpeg(picture, host_.state().workDir + album::workfiles::photoFile(row + 1));
    QCoreApplication::processEvents();
    if (saved) return true;
    pm::showMessage(this, QStringLiteral("无法保存照片: %1").arg(saved.error()), caption);
    return false;
}

void TForm3::loadPhoto(int row) {
    album::AlbumState& state = host_.state();
    if (row < 0 || row >= state.photos.size()) return;
    busy_ = true;
    setEditing(false);
    CropMovieReady.clear();
    album::PrepareCropPhoto(state, row);  // a missing source leaves the earlier copy
    const album::CropPlacement placement = album::PlacementOf(state, row);
    const QRect frame = frameRect();
    placeControl(frame.topLeft() + placement.offset, placement.size);
    if (loadCropMovie()) writeWorkFile(row, frame.size(), placement.offset, kCaption);
    resetSliders();
    setEditing(true);
    busy_ = false;
}

void TForm3::resetSliders() {
    const QSize stage = suiImagePanel1->size();
    const QSignalBlocker block1(suiTrackBar1), block2(suiTrackBar2), block3(suiTrackBar3);
    const album::SliderRange horizontal = album::PanRange(ScrollBox1->width(), stage.width());
    suiTrackBar1->setRange(horizontal.minimum, horizontal.maximum);
    suiTrackBar1->setValue(ScrollBox1->x());
    const album::SliderRange vertical = album::PanRange(ScrollBox1->height(), stage.height());
    suiTrackBar2->setRange(vertical.minimum, vertical.maximum);
    suiTrackBar2->setValue(ScrollBox1->y());
    suiTrackBar3->setRange(200, 3000);
    suiTrackBar3->setValue(ShockwaveFlash1->width());
}

void TForm3::suiTrackBar1Change(int position) { ScrollBox1->move(position, ScrollBox1->y()); }

void TForm3::suiTrackBar2Change(int position) { ScrollBox1->move(ScrollBox1->x(), position); }

void TForm3::suiTrackBar3Change(int position) {
    placeControl(ScrollBox1->pos(), QSize(position, position));
    ScrollBox1->setFocus();
    ShockwaveFlash1->setFocus();
    resetSliders();
}

void TForm3::suiButton1Click() {
    if (busy_ || CropPhotoIndex < 0 || CropPhotoIndex >= host_.state().photos.size()) return;
    busy_ = true;
    setEditing(false);
    const QRect frame = frameRect();
    const album::CropPlacement placement{ScrollBox1->pos() - frame.topLeft(), ShockwaveFlash1->size()};
    const QString caption = QStringLiteral("保存剪辑");
    if (writeWorkFile(CropPhotoIndex, frame.size(), placement.offset, caption)) {
        album::StorePlacement(host_.state(), CropPhotoIndex, placement);
        host_.ShowAlbumTables();
        pm::showMessage(this, QStringLiteral("保存剪辑成功."), caption);
    }
    setEditing(true);
    busy_ = false;
}

void TForm3::suiButton2Click() {
    album::AlbumState& state = host_.state();
    if (busy_ || CropPhotoIndex < 0 || CropPhotoIndex >= state.photos.size()) return;
    busy_ = true;
    setEditing(false);
    CropMovieReady.clear();
    album::PrepareCropPhoto(state, CropPhotoIndex);
    // The cleared crop is the centre of the full-size control; the stored
    // picture's top-left sits at the frame's top-left.
    placeControl(frameRect().topLeft() + album::kCropClearedOffset, album::kCropClearedControl);
    const QString caption = QStringLiteral("清除剪辑");
    if (loadCropMovie() &&
        writeWorkFile(CropPhotoIndex, album::kCropClearedPicture, album::kCropClearedOffset, caption)) {
        resetSliders();
        album::StorePlacement(state, CropPhotoIndex, {album::kCropClearedOffset, album::kCropClearedControl});
        host_.ShowAlbumTables();
        pm::showMessage(this, QStringLiteral("清除剪辑成功."), caption);
    } else {
        resetSliders();
    }
    setEditing(true);
    busy_ = false;
}

void TForm3::suiButton3Click() { accept(); }

void TForm3::ShockwaveFlash1FSCommand(const QString& command, const QString&) {
    if (command == QStringLiteral("wan_cheng")) CropMovieReady = command;
}
