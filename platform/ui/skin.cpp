/*
 * Sets up the whole application's look and language in one call: font, style sheet, default locale
 * and Qt translators. The font is the first installed family from a fixed list; when none of them
 * is installed, the application font is left as it was. The style sheet applies to every widget
 * through the QApplication. The Chinese locale is made the default before the translators load,
 * and each translator is parented to the application, so it lives as long as the application does.
 */
#include "pm/skin.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pm {
namespace {

// A calm blue skin: light panels, framed group boxes, rounded gradient buttons.
const char kStyleSheet[] = R"(
QWidget { color: #1d2a3a; }
QDialog, QMainWindow, QWidget#skinnedForm { background: #e8eef6; }
QGroupBox {
    border: 1px solid #8aa4c4; border-radius: 4px; margin-top: 8px;
    background: #f3f6fb;
}
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #23486f; }
QPushButton {
    border: 1px solid #5d7fa8; border-radius: 3px; padding: 2px 4px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #c9d8ec);
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #a9c4e6); }
QPushButton:pressed { background: #9bb8de; }
QPushButton:disabled { color: #6f7d8c; background: #dde4ee; border-color: #a7b6c8; }
QTreeView, QListView, QTableView, QListWidget {
    background: #ffffff; alternate-background-color: #f1f5fa;
    border: 1px solid #8aa4c4; selection-background-color: #3d6fa8; selection-color: #ffffff;
}
QHeaderView::section { background: #d6e2f1; border: 1px solid #a8bdd6; padding: 2px; }
QProgressBar { border: 1px solid #5d7fa8; border-radius: 3px; background: #ffffff; text-align: center; }
QProgressBar::chunk { background: #4f86c6; }
QLineEdit, QComboBox, QTextEdit, QPlainTextEdit { background: #ffffff; border: 1px solid #8aa4c4; }
)";

}  // namespace

void applySkin(QApplication& app) {
    // Prefer a CJK font so that the Chinese captions never show as boxes.
    const QStringList families = QFontDatabase::families();
    // The families are tried in this order, and the first one installed wins because of the break
    // below.
    for (const QString& name :
         {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans SC")}) {
        if (families.contains(name)) {
            QFont font(name);
            // A fixed pixel size keeps the text the same size whatever the screen's DPI.
            font.setPixelSize(12);
            app.setFont(font);
            break;
        }
    }
    // The style sheet is plain ASCII, so reading it as Latin-1 is exact.
    app.setStyleSheet(QString::fromLatin1(kStyleSheet));

    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // setDefault affects every QLocale constructed afterwards without an explicit locale, which is
    // how dates and numbers pick it up.
    QLocale::setDefault(chinese);
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase", "qtmultimedia"}) {
        // The application owns each translator, so a loaded one stays installed until the
        // application ends.
        auto* translator = new QTranslator(&app);
        // QTranslator::load builds names from the catalogue, the "_" prefix and the locale's UI
        // languages, for example "qtbase_zh_CN.qm". When no file is found, the translator is
        // deleted instead of installing an empty one.
        if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), translations))
            QCoreApplication::installTranslator(translator);
        else delete translator;
    }
}

}  // namespace pm
