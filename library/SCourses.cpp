#include "library/SCourses.h"
#include "widgets/AfterPaint.h"

#include "widgets/RichText.h"

#include "base/Bidi.h"
#include "base/Configs.h"
#include "base/Edition.h"
#include "library/CourseFiles.h"
#include "library/EntryEvent.h"
#include "library/LibraryHost.h"
#include "library/Metrics.h"
#include "library/WAction.h"
#include "library/WSegment.h"
#include "library/WSide.h"
#include "widgets/BButton.h"
#include "widgets/RowBlocks.h"
#include "widgets/WDialog.h"
#include "widgets/WrapLabel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSqlQuery>
#include <QTapAndHoldGesture>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// Keeps the name's own writing direction from flipping the line in the other layout direction.
QString Mark() {
    return QString(QChar(!CONFS || CONFS->ltr ? 0x200E : 0x200F));
}

QString Site(const QString& host, const QByteArray& lid, const QString& tail) {
    return QStringLiteral("https://") + host + QLatin1Char('/') + QString::fromLatin1(lid.toHex()) + tail;
}

// Where the course's files are is only known for an absolute folder: a relative one would be
// taken from wherever the program happened to start.
bool Locatable(const QFileInfo& folder) {
    return !folder.isRelative();
}

// The names the course's own description gives its files, read when they are about to go.
QStringList CourseFileNames(const QByteArray& lid, const QByteArray& cid) {
    QSqlQuery row;
    row.prepare(QStringLiteral("SELECT info, data FROM courses WHERE lid = ? AND cid = ?"));
    row.addBindValue(lid);
    row.addBindValue(cid);
    if (!row.exec() || !row.next())
        return {};
    return course_files::Names(QJsonDocument::fromJson(row.value(0).toString().toUtf8()).object(),
                               QJsonDocument::fromJson(row.value(1).toString().toUtf8()).array());
}

WSide* SideOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* side = qobject_cast<WSide*>(w))
            return side;
    return nullptr;
}

} // namespace

SCourses::SCourses(QWidget* parent)
    : WSPane(parent),
      download(new BButton(QStringLiteral("download"), tr("Scheduled Downloads"), 18, 30, 0, 0, row)),
      setting(new BButton(QStringLiteral("setting"), tr("Settings"), 18, 30, 0, 0, row)),
      add(new BButton(QStringLiteral("add"), tr("Add Course"), 18, 30, 0, 0, row)) {
    SetTitle(tr("Courses List"));
    back->hide();
    rowBox->addWidget(download);
    rowBox->addWidget(setting);
    rowBox->addWidget(add);
}

void SCourses::Fill(std::vector<CourseRow> list) {
    QWidget* page = Renew();
    box = new QVBoxLayout(page);
    box->setObjectName(QStringLiteral("test"));
    box->setContentsMargins(15, 15, 15, 15);
    box->setSpacing(15);
    box->addStretch();
    blocks = new RowBlocks(box, EntriesPerBlock);
    rows = std::move(list);
    next = 0;
    searched.clear();
    FillSome(FirstScreenful());
}

int SCourses::FirstScreenful() const {
    // The list is no taller than its window, nor the window than its screen.
    const QScreen* shown = screen();
    const int screenHeight = shown ? shown->availableGeometry().height() : 0;
    int height = window()->height();
    if (height <= 0 || (screenHeight > 0 && screenHeight < height))
        height = screenHeight;
    return height > 0 ? height / ShortestEntry + 1 : EntriesAtOnce;
}

void SCourses::FillSome(int count) {
    for (; count > 0 && next < rows.size(); --count, ++next) {
        const CourseRow& row = rows[next];
        auto* entry = new WCourse(row.lid, row.cid, row.path, QJsonDocument::fromJson(row.info).object(),
                                  blocks->Next());
        blocks->Add(entry);
    }
    if (Filled()) {
        blocks->Reveal();
        rows = {};
        next = 0;
        emit Complete();
        return;
    }
    // Entries made after the first screenful join the list when the last one is made: a batch
    // laid out at once would lay out the whole list again, and the list's cost would grow with the
    // square of its length.
    blocks->Hold();
    FillLater();
}

// The page goes with the next Fill, and a batch still queued for it with it. A window not yet on
// the screen is painted first: the rest of the list waits for that.
void SCourses::FillLater() {
    QWidget* page = content;
    QWidget* top = window();
    const auto more = [this, page] {
        if (page == content)
            FillSome(EntriesAtOnce);
    };
    if (!top->testAttribute(Qt::WA_Mapped))
        AfterPaint::Then(top, more);
    else
        QTimer::singleShot(0, page, more);
}

bool SCourses::Matches(const WCourse* entry) const {
    return searched.isEmpty() || entry->name.contains(searched) || entry->desc.contains(searched);
}

void SCourses::Search(const QString& text) {
    searched = text;
    if (!blocks)
        return;
    blocks->Apply([this](QWidget* row) {
        auto* entry = static_cast<WCourse*>(row);
        entry->setVisible(Matches(entry));
    });
}

bool SCourses::Searched() const {
    return !blocks || blocks->Settled();
}

std::vector<WCourse*> SCourses::Entries() const {
    std::vector<WCourse*> entries;
    if (blocks)
        for (QWidget* row : blocks->Rows())
            entries.push_back(static_cast<WCourse*>(row));
    return entries;
}

WCourse::WCourse(const QByteArray& lid, const QByteArray& cid, const QString& path, const QJsonObject& info,
                 QWidget* parent)
    : QWidget(parent), lid(lid), cid(cid), path(path), nameLabel(new QLabel(this)),
      descLabel(new WrapLabel(this)),
      chooseFolder([](QWidget* owner, const QString& caption, const QString& start) {
          return QFileDialog::getExistingDirectory(owner, caption, start, QFileDialog::ShowDirsOnly);
      }),
      openFolder([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("course"));
    grabGesture(Qt::TapAndHoldGesture);
    const QString itemName = info.value(QLatin1String("name")).toString();
    const QString itemDesc = info.value(QLatin1String("desc")).toString();
    // An entry is a control of its own: Tab reaches it, Space or Enter opens the course, and it
    // reads as the course's name. Its frame shows the focus, so it paints its style's background.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(itemName);
    name = itemName.toLower();
    desc = itemDesc.toLower();

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(5);

    nameLabel->setObjectName(QStringLiteral("name"));
    nameLabel->setCursor(Qt::PointingHandCursor);
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setText(Metrics::Elide(Mark() + itemName));
    nameLabel->setToolTip(RichText::PlainTip(name));
    box->addWidget(nameLabel);

    // The description is the publisher's HTML; it is shown, never followed: clicks on its links
    // belong to the entry.
    descLabel->setObjectName(QStringLiteral("desc"));
    descLabel->setText(RichText::Contained(QStringLiteral("<div style='line-height: 1.1;'>") + Mark(),
                                           itemDesc, QStringLiteral("</div>"),
                                           QDir(path).absoluteFilePath(QStringLiteral("data"))));
    descLabel->setAlignment(Tree::DescAlignment());
    descLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    descLabel->setContentsMargins(0, 0, 0, 0);
    descLabel->setOpenExternalLinks(true);
    box->addWidget(descLabel);
}

bool WCourse::event(QEvent* e) {
    return EntryEvent(
        this, e,
        [this] {
            if (LibraryHost* host = LibraryHost::Of(this))
                host->Course(lid, cid);
        },
        [this](const QPoint& at) { Menu(at); });
}

QSize WCourse::sizeHint() const {
    return layout()->sizeHint();
}

void WCourse::Menu(const QPoint& globalPos) {
    QMenu menu(this);
    const auto entry = [&](const QString& text, const std::function<void()>& action) {
        auto* item = new WAction(text, &menu);
        connect(item, &QAction::triggered, this, action);
        menu.addAction(item);
    };
    // The support site serves a course's support page, as for the error overlay's "Support".
    entry(tr("Support Page"), [this] {
        QDesktopServices::openUrl(QUrl(
            Site(Edition::Current().supportHost, lid, QLatin1Char('/') + QString::fromLatin1(cid.toHex()))));
    });
    entry(tr("Download Page"), [this] {
        QDesktopServices::openUrl(QUrl(
            Site(Edition::Current().webHost, lid, QStringLiteral("/#") + QString::fromLatin1(cid.toHex()))));
    });
    entry(tr("Show Storage Location"), [this] { ShowLocation(); });
    entry(tr("Change Storage Location"), [this] { ChangeLocation(); });
    entry(tr("Delete Files"), [this] { DeleteFiles(); });
    entry(tr("Delete Course"), [this] { DeleteCourse(); });
    menu.exec(globalPos);
}

void WCourse::Confirm(const QString& button, const QString& message, const std::function<void()>& action) {
    (new WDialog(this))->Button(tr("Cancel"))->Button(button, action)->Message(message);
}

void WCourse::ShowLocation() {
    // A file URL keeps folder names with "#" or "?" whole.
    if (openFolder(QUrl::fromLocalFile(path)))
        return;
    const QString copied = path;
    (new WDialog(this))
        ->Button(tr("Copy"), [copied] { QGuiApplication::clipboard()->setText(copied); })
        ->Message(path.toHtmlEscaped());
}

void WCourse::ChangeLocation() {
    const QString answer = chooseFolder(this, tr("Choose New Location"), path);
    if (answer.isEmpty())
        return;
    path = answer;
    QSqlQuery update;
    update.prepare(QStringLiteral("UPDATE courses SET path = ? WHERE lid = ? AND cid = ?"));
    update.addBindValue(path);
    update.addBindValue(lid);
    update.addBindValue(cid);
    update.exec();
}

void WCourse::DeleteFiles() {
    if (path.isEmpty())
        return; // no folder at all: nothing to delete
    const QFileInfo folder(path);
    if (!Locatable(folder)) {
        (new WDialog(this))
            ->Button(tr("OK"))
            ->Message(tr("Delete Refused %1.").arg(bidi::Ltr(path.toHtmlEscaped())));
        return;
    }
    // The folder may be one the user keeps other things in: only the files the course put there go.
    const QString target = folder.absoluteFilePath();
    const QByteArray entryLid = lid;
    const QByteArray courseCid = cid;
    Confirm(
        tr("Delete Files"),
        tr("Delete %1 Files In %2?").arg(bidi::Ltr(name.toHtmlEscaped()), bidi::Ltr(target.toHtmlEscaped())),
        [target, entryLid, courseCid] {
            course_files::Delete(target, CourseFileNames(entryLid, courseCid));
        });
}

void WCourse::DeleteCourse() {
    Confirm(tr("Delete Course"), tr("Delete %1 Course?").arg(bidi::Ltr(name.toHtmlEscaped())), [this] {
        QSqlQuery remove;
        remove.prepare(QStringLiteral("DELETE FROM courses WHERE lid=? AND cid=?"));
        remove.addBindValue(lid);
        remove.addBindValue(cid);
        remove.exec();
        // The rebuild releases this entry; let the dialog's handler return first.
        QTimer::singleShot(1, this, [this] {
            if (WSide* side = SideOf(this))
                side->Home();
        });
    });
}
