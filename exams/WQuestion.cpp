#include "exams/WQuestion.h"

#include "base/Bidi.h"
#include "exams/ExamHost.h"
#include "library/LImage.h"
#include "library/Pictures.h"
#include "widgets/RichText.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace {

constexpr int GridCells = 4; // the 2 x 2 arrangement of up to four options
constexpr int RadioWidth = 20;

QLabel* Wrapped(const QString& html, QWidget* parent) {
    auto* label = new QLabel(html, parent);
    label->setWordWrap(true);
    return label;
}

// A course's text reads in its own direction: an English question in a Farsi interface (or the
// other way round) keeps its number first and its punctuation where it was written. A text without
// letters ("100") reads as what surrounds it.
Qt::LayoutDirection DirectionOf(const QString& html, Qt::LayoutDirection around) {
    return bidi::Of(RichText::Plain(html), around);
}

// The course's `html` as one block of that direction, opening with its mark; `number`, when given,
// leads it. Only the course's part may turn to plain text.
QString Block(const QString& html, Qt::LayoutDirection direction, const QString& folder,
              const QString& number = QString()) {
    return RichText::Contained(QStringLiteral("<div dir='%1'>").arg(bidi::Attribute(direction)) +
                                   bidi::Mark(direction) + number,
                               html, QStringLiteral("</div>"), folder);
}

// The cell numbers 0 .. n - 1 shuffled by swaps from the last down, each with a cell drawn from the
// system's generator.
QVector<int> Shuffled(int n) {
    QVector<int> cells(n);
    for (int i = 0; i < n; ++i)
        cells[i] = i;
    for (int i = n - 1; i > 0; --i)
        std::swap(cells[i], cells[static_cast<int>(QRandomGenerator::system()->bounded(i + 1))]);
    return cells;
}

} // namespace

WQuestion::WQuestion(const QJsonObject& item, int number, const QString& folder, ExamHost* host,
                     QWidget* parent)
    : QFrame(parent), id(QByteArray::fromHex(item.value(QLatin1String("_id")).toString().toLatin1())),
      group(new QButtonGroup(this)) {
    // The first question has no top rule: only the others are named for it.
    if (number > 1)
        setObjectName(QStringLiteral("question"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 20, 0, 20);
    box->setSpacing(15);
    const QString desc = item.value(QLatin1String("desc")).toString();
    // The options sit in the question's direction too: its first column is where its text starts.
    const Qt::LayoutDirection direction = DirectionOf(desc, layoutDirection());
    setLayoutDirection(direction);
    box->addWidget(
        Wrapped(Block(desc, direction, folder, QString::number(number) + QStringLiteral(". ")), this));
    const QJsonValue img = item.value(QLatin1String("img"));
    if (img.isString()) {
        image = new LImage(this);
        image->setObjectName(QStringLiteral("image"));
        image->setScaledContents(true);
        image->setMinimumSize(1, 1);
        box->addWidget(image, 0, Qt::AlignHCenter);
        LoadPicture(img.toString(), folder, host);
    }

    auto* answers = new QWidget(this);
    answers->setObjectName(QStringLiteral("answers"));
    auto* grid = new QGridLayout(answers);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const QJsonArray opts = item.value(QLatin1String("opts")).toArray();
    options = std::min(static_cast<int>(opts.size()), MaxOptions);
    cells = Shuffled(std::max(GridCells, options));
    cells.resize(options);
    for (int i = 0; i < options; ++i) {
        const QString option = opts.at(i).toString();
        const Qt::LayoutDirection optionDirection = DirectionOf(option, direction);
        auto* row = new QWidget(answers);
        row->setLayoutDirection(optionDirection); // the radio button before the text, as it reads
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        auto* radio = new QRadioButton(row);
        radio->setFixedWidth(RadioWidth);
        group->addButton(radio, i);
        line->addWidget(radio);
        QLabel* label = Wrapped(Block(option, optionDirection, folder), row);
        if (i == 0)
            label->setObjectName(QStringLiteral("answer"));
        label->setBuddy(radio);
        radio->setAccessibleName(RichText::Plain(option).trimmed());
        line->addWidget(label, 1);
        grid->addWidget(row, cells[i] / 2, cells[i] % 2);
    }
    box->addWidget(answers);
}

void WQuestion::Clear() {
    // An exclusive group keeps one button checked; it lets go only while not exclusive.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

int WQuestion::Chosen() const {
    return group->checkedId();
}

// Only a plain file directly inside the course's data folder; a missing one is fetched first.
void WQuestion::LoadPicture(const QString& name, const QString& folder, ExamHost* host) {
    if (!Pictures::Safe(name) || folder.isEmpty())
        return;
    const QString path = QDir(folder).filePath(name);
    QPointer<LImage> target = image;
    auto load = [target, path, folder] {
        if (!target || !RichText::Inside(path, folder))
            return;
        // A picture of too many pixels is refused from its header, before a byte of it is decoded.
        target->Load(QFileInfo(path).canonicalFilePath());
    };
    if (host)
        host->ExamImage(name, load);
    else
        load();
}
