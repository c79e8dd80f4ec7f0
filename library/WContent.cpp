/*
 * Turns the items of a course's description into the rows of its tree. A constructor only reads
 * the JSON and keeps what the row will show; Build makes the widgets later, and Description adds
 * the text below them when Mark first needs it. Search works on lower-cased copies, so it needs no
 * widgets. Starting, queueing and deleting are passed to the ContentHost found from the row, and
 * nothing happens without one. The media, text and exam rows add the fields their screens use.
 */
#include "library/WContent.h"

#include "widgets/RichText.h"

#include "base/Bidi.h"
#include "base/Configs.h"
#include "library/ContentHost.h"
#include "library/EntryEvent.h"
#include "library/Icon.h"
#include "library/Metrics.h"
#include "library/WAction.h"
#include "widgets/WDialog.h"

#include <QFileInfo>
#include <QGestureEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTapAndHoldGesture>
#include <QTime>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <climits>

namespace {

// Seconds as "h:mm:ss" without the leading zero hour and tens of minutes; a span that is no time
// of day (negative, a day or more) gives an empty text.
QString Clock(qint64 seconds) {
    // Strips "0:" and one more zero after it: 65 seconds give "0:01:05" and so "1:05", 754 give
    // "12:34", 5 give "0:05", while 3600 keep "1:00:00".
    static const QRegularExpression dropz(QStringLiteral("^0:0?"));
    // The range check comes before the cast, so the milliseconds fit an int. An invalid QTime
    // formats as an empty text.
    const QTime time =
        seconds >= 0 && seconds < 86400 ? QTime::fromMSecsSinceStartOfDay(int(seconds * 1000)) : QTime();
    QString text = time.toString(QStringLiteral("h:mm:ss"));
    const QRegularExpressionMatch lead = dropz.match(text);
    if (lead.hasMatch())
        text.remove(lead.capturedStart(), lead.capturedLength());
    return text;
}

} // namespace

WContent::WContent(int number, const QJsonObject& item, WSegment* segment, WExam* preqExam, TYPE type,
                   QWidget* parent)
    : WSearch(parent), number(number), type(type), preqExam(preqExam), segment(segment) {
    pendingName = item.value(QLatin1String("name")).toString();
    pendingDesc = item.value(QLatin1String("desc")).toString();
    pendingIcon = item.value(QLatin1String("type")).toString();
    // A row is a control: Tab reaches it, Space or Enter starts it, and it reads as it is shown.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QString::number(number) + QStringLiteral(". ") + pendingName);
    // Search does not change the case of its text, so a match needs that text in lower case
    // already.
    name = pendingName.toLower();
    desc = pendingDesc.toLower();
    id = QByteArray::fromHex(item.value(QLatin1String("_id")).toString().toLatin1());

    // An exam keeps its time in the nested "exam" object, the other types at the top level. Media
    // times are in milliseconds, the others in minutes: 90000 becomes 90 seconds for a media, 45
    // becomes 2700 for a text. Without a time the duration stays 0 and Build makes no time label.
    const int given = type == EXAM
                          ? item.value(QLatin1String("exam")).toObject().value(QLatin1String("time")).toInt()
                          : item.value(QLatin1String("time")).toInt();
    if (given != 0) {
        // Minutes of a long text or exam would overflow an int of seconds; keep the nearest.
        const qint64 seconds = type == MEDIA ? qint64(given) / 1000 : qint64(given) * 60;
        duration = int(qBound<qint64>(INT_MIN, seconds, INT_MAX));
    }
}

// Must not run before the derived constructor has finished: the exam branch casts to WExam and
// reads `damaged`, which that constructor sets last.
void WContent::Build() {
    if (built)
        return;
    built = true;
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(15, 6, 15, 6);
    box->setSpacing(0);
    auto* first = new QWidget(this);
    first->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(first);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    nameLabel = new QLabel(first);
    nameLabel->setObjectName(QStringLiteral("name"));
    nameLabel->setTextFormat(Qt::PlainText);
    // The direction mark is put in front after eliding, so Elide works on the number and name
    // alone.
    nameLabel->setText(Tree::Mark() +
                       Metrics::Elide(QString::number(number) + QStringLiteral(". ") + pendingName));
    nameLabel->setToolTip(RichText::PlainTip(pendingName));
    row->addWidget(nameLabel);
    row->addStretch();

    if (duration != 0) {
        timeLabel = new QLabel(Clock(duration), first);
        timeLabel->setObjectName(QStringLiteral("time"));
        timeLabel->setContentsMargins(4, 3, 4, 0);
        row->addWidget(timeLabel);
    }

    // A label's own style sheet wins over that of its parent, so a damaged exam's name stays grey
    // even while Mark turns the row's labels white.
    if (type == EXAM && static_cast<WExam*>(this)->damaged)
        nameLabel->setStyleSheet(QStringLiteral("color: #999"));

    typeLabel = new QLabel(first);
    typeLabel->setPixmap(Icon::Icons.value(pendingIcon));
    row->addWidget(typeLabel);
    box->addWidget(first);
    // Build runs once, so these texts are no longer needed; pendingDesc stays for Description.
    pendingName.clear();
    pendingIcon.clear();
}

// `descMade` is kept apart from the label so that an empty description is remembered too: later
// calls return null without preparing the text again.
QLabel* WContent::Description() {
    if (descMade)
        return descLabel;
    // The label is added to the row's layout, which exists only after Build.
    Build();
    descMade = true;
    const QString text = Tree::DescText(pendingDesc, Tree::Mark());
    pendingDesc.clear();
    if (text.isEmpty())
        return nullptr;
    descLabel = Tree::DescLabel(text, this);
    descLabel->setContentsMargins(0, 5, 0, 0);
    // Made hidden; Mark decides when it shows.
    descLabel->hide();
    layout()->addWidget(descLabel);
    return descLabel;
}

bool WContent::Search(const QString& text) {
    const bool visible = text.isEmpty() || name.contains(text) || desc.contains(text);
    setVisible(visible);
    return visible;
}

// When the mark moves within one segment, the old content has to be cleared before the new one is
// marked. The other way round, clearing would make the head clickable again and reset `marked`
// although the segment holds the current content.
void WContent::Mark(bool on) {
    Build();
    // The WContent selector also matches the derived rows, and the names reach the labels inside.
    // Clearing the sheet brings back the inherited look.
    setStyleSheet(on ? QStringLiteral("WContent {background: #223333} #name {font-weight: bold} "
                                      "#desc, #time, #name {color: #FFF}")
                     : QString());
    // Only marking may create the description; clearing takes the label as it is, possibly null.
    if (QLabel* label = on ? Description() : descLabel)
        label->setVisible(on);
    if (!segment)
        return;
    segment->head->clickable = !on;
    segment->head->opacity->setOpacity(on ? 0.3 : 0.999);
    segment->marked = on;
    // Clearing does not fold the segment again: it stays as it was opened.
    if (on) {
        segment->expanded = true;
        segment->body->show();
        segment->head->Expand(true);
    }
}

void WContent::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    if (ContentHost* host = ContentHost::Of(this))
        host->Start(this);
}

// Return is the main key and Enter the one on the keypad, so both are tested.
void WContent::keyPressEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_Space && e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
        WSearch::keyPressEvent(e);
        return;
    }
    if (ContentHost* host = ContentHost::Of(this))
        host->Start(this);
}

WMedia::WMedia(int number, const QJsonObject& item, WSegment* segment, WExam* preqExam, SCourse* course,
               const QDir& dir, QWidget* parent)
    : WContent(number, item, segment, preqExam, MEDIA, parent), course(course), dir(dir) {
    audio = item.value(QLatin1String("type")).toString() == QLatin1String("aud");
    const QJsonArray sizes = item.value(QLatin1String("size")).toArray();
    const QJsonArray servers = item.value(QLatin1String("cdn")).toArray();
    // An index past the end of a JSON array reads as 0, so an item with a single size simply has
    // no low variant.
    for (int i = 0; i < 2; ++i) {
        size[i] = sizes.at(i).toInt();
        cdn[i] = servers.at(i).toInt();
    }
    // Kept separately because Build clears the pending name, while the queue and the delete
    // question still need it as written.
    title = item.value(QLatin1String("name")).toString();
    img = item.value(QLatin1String("img")).toString();
    for (const QJsonValue& value : item.value(QLatin1String("items")).toArray()) {
        const QJsonObject chapter = value.toObject();
        chapters.append(
            {chapter.value(QLatin1String("name")).toString(), chapter.value(QLatin1String("time")).toInt()});
    }
    grabGesture(Qt::TapAndHoldGesture);
}

// Without settings the normal file is used. With `vlow` on, sizes {700, 300} give 1 and {700, 0}
// give 0.
int WMedia::Variant() const {
    return CONFS && CONFS->vlow && size[1] != 0 ? 1 : 0;
}

// The name is the id in lower-case hexadecimal, with "L" for the low variant: bytes AB CD give
// "abcd.vesk" or "abcdL.vesk".
QString WMedia::File(int variant) const {
    return dir.absoluteFilePath(QString::fromLatin1(id.toHex()) +
                                (variant ? QStringLiteral("L") : QString()) + QStringLiteral(".vesk"));
}

bool WMedia::event(QEvent* e) {
    return EntryEvent(
        this, e,
        [this] {
            if (ContentHost* host = ContentHost::Of(this))
                host->Start(this);
        },
        [this](const QPoint& at) { Menu(at); });
}

// With a size of 1000, a file of 400 bytes gets both entries, a full one only the deletion, and a
// missing one only the download.
void WMedia::Menu(const QPoint& globalPos) {
    // Chosen once, so the variant that is queued is the one measured here, even if the setting
    // changes while the menu is open.
    const int variant = Variant();
    const QFileInfo file(File(variant));
    const bool exists = file.exists();
    QMenu menu(this);
    if ((exists ? file.size() : 0) < size[variant]) {
        auto* add = new WAction(tr("Add to Download List"), &menu);
        connect(add, &QAction::triggered, this, [this, variant] { Enqueue(variant); });
        menu.addAction(add);
    }
    if (exists) {
        auto* remove = new WAction(tr("Delete File"), &menu);
        connect(remove, &QAction::triggered, this, [this] { ConfirmDelete(); });
        menu.addAction(remove);
    }
    menu.exec(globalPos);
}

void WMedia::Enqueue(int variant) {
    ContentHost* host = ContentHost::Of(this);
    if (!host)
        return;
    QueuedFile file;
    file.lid = host->Lid();
    file.cid = host->Cid();
    file.mid = id;
    file.low = variant;
    file.size = size[variant];
    file.name = title;
    QSqlQuery& query = host->DownloadQuery();
    query.prepare(
        QStringLiteral("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, ?, ?, ?)"));
    // The values are bound by position and must follow the column order of the statement.
    query.addBindValue(file.lid);
    query.addBindValue(file.cid);
    query.addBindValue(file.mid);
    query.addBindValue(file.low);
    query.addBindValue(file.size);
    query.addBindValue(file.name);
    // A file already queued is refused by the table's unique index: nothing more to do.
    if (!query.exec())
        return;
    // Only a row that was stored gets this far. Its key is read before the host is called, since
    // the query is the host's own and only borrowed here.
    file.id = query.lastInsertId().toLongLong();
    // The window hands it to the download queue, which shows its row and picks the next file.
    host->Queued(file);
}

// The host is looked up when the button is pressed, not when the question appears. The title is
// escaped so that a "<" in it is not taken for markup.
void WMedia::ConfirmDelete() {
    auto* dialog = new WDialog(this);
    dialog->Button(tr("Cancel"))
        ->Button(tr("Delete File"),
                 [this] {
                     if (ContentHost* host = ContentHost::Of(this))
                         host->Remove(this);
                 })
        ->Message(tr("Delete %1 File?").arg(bidi::Ltr(title.toHtmlEscaped())));
}

WText::WText(int number, const QJsonObject& item, WSegment* segment, WExam* preqExam, const QDir& dir,
             QWidget* parent)
    : WContent(number, item, segment, preqExam, TEXT, parent) {
    text = item.value(QLatin1String("text")).toString();
    // Every "/img" in the text is replaced: in the folder "/c/x", "/img/a.png" becomes
    // "/c/x/data/a.png".
    text.replace(QStringLiteral("/img"), dir.absoluteFilePath(QStringLiteral("data")), Qt::CaseSensitive);
}

WExam::WExam(int number, const QJsonObject& item, WSegment* segment, WExam* preqExam,
             const QJsonArray& passedExams, QWidget* parent)
    : WContent(number, item, segment, preqExam, EXAM, parent) {
    const QJsonObject exam = item.value(QLatin1String("exam")).toObject();
    // The exam screen records a pass as the id in lower-case hexadecimal.
    passed = passedExams.contains(QJsonValue(item.value(QLatin1String("_id")).toString())) ||
             passedExams.contains(QJsonValue(QString::fromLatin1(id.toHex())));
    // Each setting is a number; anything else counts as 0, and a negative one as 0 as well.
    const auto setting = [&exam](const char* key, qint64 most) {
        // The limit is applied while the value is still a double, because converting one too large
        // for qint64 is undefined. So 1e300 gives `most`, 2.7 gives 2 and -5 gives 0.
        const double v = exam.value(QLatin1String(key)).toDouble();
        return v > 0 ? static_cast<qint64>(std::min(v, static_cast<double>(most))) : qint64(0);
    };
    // Only a number other than 0 switches these on; a JSON `true` reads as 0 here.
    preq = exam.value(QLatin1String("preq")).toDouble() != 0;
    online = exam.value(QLatin1String("online")).toDouble() != 0;
    // The limit of 1000000000 fits an int, so the cast loses nothing.
    mark = static_cast<int>(setting("mark", MaxMinutes));
    time = setting("time", MaxMinutes);
    wait = setting("wait", MaxMinutes);
    items = item.value(QLatin1String("items")).toArray();
    count = items.size();
    // Checks the text as given, not `id`: fromHex skips characters that are not hexadecimal, so
    // the bytes would not show them.
    damaged = !ValidId(item.value(QLatin1String("_id")));
    for (const QJsonValue& question : qAsConst(items))
        damaged = damaged || !ValidId(question.toObject().value(QLatin1String("_id")));
}

// A missing "_id" is an undefined value, not a string, and so fails as well.
bool WExam::ValidId(const QJsonValue& id) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{24}$"));
    return id.isString() && hex.match(id.toString()).hasMatch();
}
