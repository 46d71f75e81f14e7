/*
 * A resizable help dialog showing fixed HTML text in a QTextBrowser, with one close button.
 */
#include "shell/helpwindow.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Raw UTF-8 HTML, decoded with fromUtf8 when shown. It names the main window's commands by their
// button captions, so a renamed button leaves this text out of step.
const char kHelp[] = R"(
<h2>使用帮助</h2>
<p>本软件把您的照片和歌曲制作成带动态效果的电子相册视频. 制作一个相册只需要下面几步:</p>
<h3>1. 导入模板</h3>
<p>点击 <b>导入模板</b>, 选择一个相册模板 (*.avi). 软件自带的试用模板在安装文件夹的
"试用模板" 文件夹中. 导入后, 预览区播放模板的背景影片.</p>
<h3>2. 导入照片</h3>
<p>点击 <b>导入照片</b>, 可以一次选择多张 JPG 照片. 照片会按选择的顺序加入照片列表,
并显示在下方的照片条中, 每页七张; 用 <b>上一页</b> 和 <b>下一页</b> 翻页.
单击照片条中的照片选中它, 双击或点击 <b>浏览照片</b> 在预览区查看大图.
<b>删除照片</b> 和 <b>删除</b> 删除选中的照片, <b>删除全部照片</b> 和 <b>全部删除</b> 清空相册.</p>
<h3>3. 照片剪辑</h3>
<p>点击 <b>照片剪辑</b> 打开剪辑窗口 (先显示主窗口中选中的照片): 点击列表中的照片, 用 "左右移动"、"上下移动" 和
"放大缩小" 调整照片, 红框内的部分就是相册中显示的画面. 点击 <b>保存剪辑</b> 保存,
<b>清除剪辑</b> 恢复导入时的画面.</p>
<h3>4. 导入音乐和歌词</h3>
<p>点击 <b>导入音乐</b> 选择 MP3 或 WAV 歌曲; <b>导入歌词</b> 为歌曲配上 LRC 歌词,
并可以调整歌词的字体、颜色和位置.</p>
<h3>5. 同步效果, 片头片尾</h3>
<p><b>同步效果</b> 决定相册的长度: 与模板一样长, 与照片效果一样长, 或与音乐一样长.
<b>每张照片</b> (相册长度旁) 决定每张照片停留的时间: 模板原速, 快, 中, 慢或几秒; 只用于本程序的模板,
照片效果随音乐同步时照片随音乐的长度停留.
<b>片头片尾</b> 可以加入片头影片和带两行文字的片尾.</p>
<h3>6. 预览</h3>
<p>点击 <b>播放</b> 在预览区观看相册, <b>停止</b> 结束预览.</p>
<h3>7. 制作视频</h3>
<p>先用 <b>电视制式</b> 选择 PAL 或 NTSC, 用 <b>画面清晰度</b> 选择画质,
然后点击 <b>AVI</b>、<b>VCD</b>、<b>SVCD</b>、<b>DVD</b> 或 <b>MPEG-4</b>, 选择保存位置,
软件会把相册制作成视频文件.</p>
<p>注意: 软件不保存相册, 每次启动都从一个空相册开始.</p>
)";

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("使用帮助"));
    // Only the starting size; the dialog stays resizable.
    resize(560, 520);
    auto* layout = new QVBoxLayout(this);
    // Public so callers can reach the browser; the object names on it and on the close button let
    // it be found with findChild.
    text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("helpText"));
    text->setHtml(QString::fromUtf8(kHelp));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    // The AcceptRole makes the box emit accepted, which the connection below turns into accept(),
    // closing the dialog.
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("helpClose"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
