/*
 * Lays out the page that asks for a license file and turns the user's choice into a signal. The
 * constructor builds one column of widgets and a default file chooser; Prepare then switches
 * between the greeting and the way back. A click on the button runs Open, which asks chooseFile
 * for a path and emits Chosen with it. The file itself is not read here.
 */
#include "library/SImport.h"

#include "widgets/BButton.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The object name is what the page's style sheet selects by, as in "#greeting"; plain text keeps a
// translated string from being read as markup.
QLabel* Text(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

SImport::SImport(QWidget* parent)
    : WPane(parent),
      download(new BButton(QStringLiteral("download"), tr("Scheduled Downloads"), 18, 30, 0, 0, row)),
      setting(new BButton(QStringLiteral("setting"), tr("Settings"), 18, 30, 0, 0, row)),
      picture(new QLabel(content)), greeting(Text(tr("Library Empty."), QStringLiteral("greeting"), content)),
      intro(Text(tr("Import Intro."), QStringLiteral("intro"), content)),
      open(new QPushButton(tr("Open License File"), content)),
      hint(Text(tr("Drop Hint."), QStringLiteral("hint"), content)), chooseFile([](QWidget* owner) {
          // The dialog starts in the user's download folder.
          const QString start = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
          return QFileDialog::getOpenFileName(owner, tr("Open License"), start,
                                              tr("License Files") + QStringLiteral(" (*.license *.json);;") +
                                                  tr("All Files") + QStringLiteral(" (*)"));
      }) {
    SetTitle(tr("Add Courses"));
    rowBox->addWidget(download);
    rowBox->addWidget(setting);

    content->setStyleSheet(
        QStringLiteral("#greeting {color: #FFF; font-size: 17px; font-weight: bold}"
                       "#hint {font-size: 12px; color: #777}"
                       "QPushButton {background: #440099; color: #FFF; padding: 9px 22px; border-radius: 3px}"
                       "QPushButton:hover {background: #5511BB}"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QIcon(QStringLiteral(":/img/license.svg")).pixmap(QSize(64, 64)));
    open->setCursor(Qt::PointingHandCursor);
    open->setFocusPolicy(Qt::TabFocus);

    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(25, 30, 25, 25);
    box->setSpacing(15);
    box->addWidget(picture);
    box->addWidget(greeting);
    box->addWidget(intro);
    box->addSpacing(5);
    box->addWidget(open, 0, Qt::AlignHCenter);
    box->addSpacing(5);
    box->addWidget(hint);
    // Takes up the spare height, so the column stays at the top of the page.
    box->addStretch();

    connect(open, &QPushButton::clicked, this, &SImport::Open);
}

// The back button and the greeting are opposites: exactly one of them is set visible, whichever
// way this is called.
void SImport::Prepare(bool empty) {
    back->setVisible(!empty);
    greeting->setVisible(empty);
}

// Goes through chooseFile rather than the dialog itself, so a replaced chooser is used here too.
void SImport::Open() {
    const QString path = chooseFile(this);
    if (!path.isEmpty())
        Q_EMIT Chosen(path);
}
