// The settings page against a real database file, the real download queue and a sound server of the
// test's own with two null sinks, so that the device list and the device a stream would take are
// the system's answers.
#include <memory>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSqlQuery>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "base/Configs.h"
#include "base/Database.h"
#include "base/Restart.h"
#include "downloads/SDownloads.h"
#include "playback/AudioChoice.h"
#include "settings/SSettings.h"
#include "support/Files.h"
#include "support/OpenedUrls.h"
#include "support/ScratchLibrary.h"
#include "support/SoundServer.h"
#include "support/Timing.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"
#include "widgets/WheelGuard.h"

namespace {

// Started as the second sink by initTestCase. The device test compares its drawn width with the
// combo box's size hint, so it has to stay longer than a sensible combo box is wide.
const QString kLongSink =
    "a_sink_with_a_name_far_longer_than_any_combo_box_on_the_page_should_ever_grow_to_show";

// Every row of the settings table, as stored.
QMap<QString, QString> Stored() {
    // Keyed by setting name, so two snapshots compare equal whatever order the rows come back in.
    QMap<QString, QString> rows;
    QSqlQuery q("SELECT key, val FROM configs");
    while (q.next())
        rows.insert(q.value(0).toString(), q.value(1).toString());
    return rows;
}

// What every slider and combo box of the page shows, in the page's order.
QStringList Shown(const QWidget& page) {
    QStringList shown;
    for (const QWidget* w : page.findChildren<QWidget*>()) {
        if (!WheelGuard::Guarded(w))
            continue;
        if (auto* box = qobject_cast<const QComboBox*>(w))
            shown << box->currentText();
        else if (auto* slider = qobject_cast<const QAbstractSlider*>(w))
            shown << QString::number(slider->value());
    }
    return shown;
}

// One eighth of a notch of the wheel (a fine wheel's step) at `at` (the viewport's), delivered as the
// application delivers the pointer's: to the widget under it, then to its parents in turn until one takes it.
// (Only a wheel that comes from the system travels so; one a program sends stays with the widget it is sent
// to.) Returns the widget under the pointer.
QWidget* Notch(QWidget* viewport, const QPoint& at, int eighths) {
    QWidget* under = viewport->childAt(at);
    if (!under)
        under = viewport;
    for (QWidget* w = under;; w = w->parentWidget()) {
        const QPoint local = w->mapFrom(viewport, at);
        QWheelEvent wheel(local, w->mapToGlobal(local), QPoint(), QPoint(0, 15 * eighths), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        wheel.ignore();
        QApplication::sendEvent(w, &wheel);
        if (wheel.isAccepted() || w == viewport)
            break;
    }
    return under;
}

// How many times a key was written since the log was emptied.
int Writes(const QString& key) {
    // Reads the temporary table that bufferStoresOnceWhenLetGo fills through a trigger. A failed
    // query, such as when that table does not exist, gives -1, which cannot pass for "no writes".
    QSqlQuery q;
    q.prepare("SELECT COUNT(*) FROM writes WHERE key = ?");
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TstSSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Declared after dir, whose path it is started with, so it is destroyed before the directory
    // is removed.
    SoundServer server;
    // Declared before page because the page's callback uses it; members are destroyed in reverse
    // order, so the page goes first.
    std::unique_ptr<SDownloads> queue;
    std::unique_ptr<SSettings> page;
    // Both counters rise only through the callbacks given to the page in Build. init sets them
    // back to zero, so a test can compare with exact numbers.
    int restarts = 0;
    int resets = 0;
    ScratchLibrary library;
    std::unique_ptr<OpenedUrls> desktop;

    // With `realReset`, "Reset DB" does what it does in the program.
    SSettings& Build(bool realReset = false) {
        page.reset();
        page = std::make_unique<SSettings>([this](int from, int till) { queue->Set(from, till); });
        page->SetRestart([this] { ++restarts; });
        if (!realReset)
            page->SetReset([this] { ++resets; });
        page->resize(350, 900);
        page->show();
        return *page;
    }

    WDialog* Dialog() {
        const QList<WDialog*> all = page->findChildren<WDialog*>();
        // Hidden dialogs that are still children of the page are passed over, so null means that
        // nothing is being asked at the moment.
        for (WDialog* d : all)
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // Matches the whole text exactly and returns null when no button has it. The dialog itself
    // must not be null.
    static QPushButton* ButtonOf(WDialog* dialog, const QString& text) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    static QStringList Items(QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

private slots:
    void initTestCase() {
        // Registers the compiled-in resources even if they are linked from a static library. The
        // fonts under :/font and the catalogues under :/qm are loaded from them later.
        Q_INIT_RESOURCE(tarnel);
        QVERIFY(dir.isValid());
        // Start returns an error text, and an empty one means success. The order of the names
        // matters: the device test expects the sinks in this order.
        const QString started = server.Start(dir.path(), {"first_sink", kLongSink});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(library.Open(), qPrintable(library.Error()));
        desktop = std::make_unique<OpenedUrls>();
    }

    void cleanupTestCase() {
        desktop.reset();
        server.Kill();
    }

    void init() {
        // The order matters here: the database is open before the settings load, and the settings
        // exist before the queue is made.
        QVERIFY2(library.Reopen(), qPrintable(library.Error()));
        // A global raw pointer that this fixture owns; cleanup deletes it and sets it to null.
        CONFS = new Configs;
        CONFS->Load();
        queue = std::make_unique<SDownloads>();
        // The queue's clock stands at ten in the morning, so whether a window is active does not
        // depend on when the test runs. A window of 8 to 20 is therefore active in offAndBackOn.
        queue->SetClock([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); });
        restarts = resets = 0;
        desktop->urls.clear();
    }

    void cleanup() {
        // The reverse of init: the page goes before the queue its callback uses, both go before
        // the settings, and the database closes last.
        page.reset();
        queue.reset();
        delete CONFS;
        CONFS = nullptr;
        Database::Close();
    }

    void storedWindowIsApplied_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("till");
        QTest::addColumn<QString>("shownFrom");
        QTest::addColumn<QStringList>("tillItems");
        QTest::addColumn<QString>("shownTill");
        QTest::addColumn<int>("storedTill");
        // The end must be later than the start. 3 is not later than 22, so the end becomes 23, the
        // first hour offered, and that is also stored.
        QTest::newRow("22 to 3 becomes 22 to 23") << 22 << 3 << "22" << QStringList{"23", "24"} << "23" << 23;
        // After 23 only 24 is left, so a stored end of 0 becomes 24.
        QTest::newRow("23 offers only 24") << 23 << 0 << "23" << QStringList{"24"} << "24" << 24;
        QTest::newRow("5 to 10 kept")
            << 5 << 10 << "5" << QStringList{"6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15",
                                             "16", "17", "18", "19", "20", "21", "22", "23", "24"}
            << "10" << 10;
        // The empty list stands for "compare only the number of entries": a start of 0 leaves the
        // 24 hours from 1 to 24.
        QTest::newRow("all day") << 0 << 24 << "0" << QStringList() << "24" << 24;
        // A start of -1 means off. The end box then shows Off, but the stored 5 is left alone.
        QTest::newRow("off") << -1 << 5 << "Off" << QStringList{"Off"} << "Off" << 5;
    }

    void storedWindowIsApplied() {
        QFETCH(int, from);
        QFETCH(int, till);
        QFETCH(QString, shownFrom);
        QFETCH(QStringList, tillItems);
        QFETCH(QString, shownTill);
        QFETCH(int, storedTill);
        CONFS->Set(Configs::Dlfrom, from);
        CONFS->Set(Configs::Dltill, till);
        // Taken after the two settings are made and before the page exists, so any difference
        // found later comes from building the page.
        const QMap<QString, QString> before = Stored();
        SSettings& s = Build();
        QCOMPARE(s.from->currentText(), shownFrom);
        QCOMPARE(s.till->currentText(), shownTill);
        if (!tillItems.isEmpty())
            QCOMPARE(Items(s.till), tillItems);
        else
            QCOMPARE(s.till->count(), 24);
        QCOMPARE(s.till->isEnabled(), from >= 0);
        QCOMPARE(s.FromHour(), from);
        QCOMPARE(int(CONFS->dltill), storedTill);
        // Building wrote nothing but the window's end.
        QMap<QString, QString> after = Stored();
        QCOMPARE(after.value("dltill"), QString::number(storedTill));
        // The old end is put back into the copy, so the comparison covers every other row,
        // including added or lost ones. In the first case 23 is replaced by 3 before comparing.
        after.insert("dltill", before.value("dltill"));
        QCOMPARE(after, before);
        // The queue follows at once.
        QCOMPARE(queue->From(), from);
        // The queue widget is not shown in this test, so isVisible would be false either way.
        // isVisibleTo tells whether the note would appear if the queue were shown.
        QCOMPARE(queue->OffNote()->isVisibleTo(queue.get()), from < 0);
        if (from >= 0)
            QCOMPARE(queue->Till(), storedTill);
    }

    void offAndBackOn() {
        CONFS->Set(Configs::Dlfrom, 8);
        CONFS->Set(Configs::Dltill, 20);
        SSettings& s = Build();
        QVERIFY(queue->Active());
        // Turning off stores -1 as the start and reaches the queue at once, while the end keeps
        // its 20 although its box is disabled.
        s.from->setCurrentText("Off");
        QCOMPARE(int(CONFS->dlfrom), -1);
        QCOMPARE(Stored().value("dlfrom"), QString("-1"));
        QVERIFY(!s.till->isEnabled());
        QCOMPARE(int(CONFS->dltill), 20); // kept for the next choice
        QCOMPARE(queue->From(), -1);
        QVERIFY(!queue->Active());
        QVERIFY(queue->OffNote()->isVisibleTo(queue.get()));
        QVERIFY(!queue->PauseButton()->isVisibleTo(queue.get()));
        // With a start of 3 the end list begins at 4. The kept 20 is still later than the start,
        // so it is selected again rather than replaced.
        s.from->setCurrentText("3");
        QVERIFY(s.till->isEnabled());
        QCOMPARE(s.till->currentText(), QString("20"));
        QCOMPARE(s.till->itemText(0), QString("4"));
        QCOMPARE(Stored().value("dlfrom"), QString("3"));
        QCOMPARE(queue->From(), 3);
        QCOMPARE(queue->Till(), 20);
        QVERIFY(!queue->OffNote()->isVisibleTo(queue.get()));
        s.till->setCurrentText("24");
        QCOMPARE(Stored().value("dltill"), QString("24"));
        QCOMPARE(queue->Till(), 24);
    }

    void bufferStoresOnceWhenLetGo() {
        // Starts near the low end, which leaves room to drag to the right.
        CONFS->Set(Configs::Pcache, 2);
        SSettings& s = Build();
        QCOMPARE(s.bufferLabel->text(), QString("Buffer 2MB"));
        // A temporary table and trigger belong to this connection and leave the file's schema
        // alone. The trigger fires on inserts, including those of INSERT OR REPLACE, but a plain
        // UPDATE would not be counted.
        QSqlQuery("CREATE TEMP TABLE writes (key TEXT)").exec();
        QVERIFY(
            QSqlQuery().exec("CREATE TEMP TRIGGER logged AFTER INSERT ON configs BEGIN INSERT INTO writes "
                             "VALUES (NEW.key); END"));
        // Drag the handle with the mouse, a few steps to the right.
        QStyleOptionSlider option;
        // QSlider's own initStyleOption is protected, so the fields the style needs to place the
        // handle are filled in by hand. The value and range must match the slider's, or the
        // rectangle would lie where the handle is not.
        option.initFrom(s.buffer);
        option.orientation = Qt::Horizontal;
        option.minimum = s.buffer->minimum();
        option.maximum = s.buffer->maximum();
        option.sliderPosition = s.buffer->value();
        option.sliderValue = s.buffer->value();
        const QRect handle =
            s.buffer->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, s.buffer);
        // Pressing on the centre of the handle starts a drag; a press on the groove would be
        // handled as a jump or a page step instead.
        QPoint at = handle.center();
        QTest::mousePress(s.buffer, Qt::LeftButton, Qt::NoModifier, at);
        QStringList labels;
        for (int step = 0; step < 4; ++step) {
            // Each step is a tenth of the slider's width, so on a slider 200 pixels wide the four
            // steps move 20 pixels each, 80 in all. The exact value depends on the style, so the
            // test below asks only for more than 20.
            at += QPoint(s.buffer->width() / 10, 0);
            // A move has no button of its own, hence NoButton first; the button held down goes
            // into the next argument.
            QMouseEvent move(QEvent::MouseMove, at, s.buffer->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(s.buffer, &move);
            labels << s.bufferLabel->text();
        }
        // Four label changes and still no write: the value is stored only on release.
        QCOMPARE(Writes("pcache"), 0);
        QTest::mouseRelease(s.buffer, Qt::LeftButton, Qt::NoModifier, at);
        const int value = s.buffer->value();
        QVERIFY2(value > 20, qPrintable(QString::number(value)));
        QCOMPARE(labels.size(), 4);
        // removeDuplicates returns how many entries it took out, so 0 means that all four texts
        // differ.
        QCOMPARE(labels.removeDuplicates(), 0); // a new label for every step
        QCOMPARE(s.bufferLabel->text(), QString("Buffer %1MB").arg(value));
        QCOMPARE(Writes("pcache"), 1);
        QCOMPARE(int(CONFS->pcache), value);
        QCOMPARE(Stored().value("pcache"), QString::number(value));
        // A key press moves it without a drag, and stores at once.
        s.buffer->setFocus();
        // One key press is one step down. The log still holds the drag's write, so the count goes
        // from 1 to 2.
        QTest::keyClick(s.buffer, Qt::Key_Left);
        QCOMPARE(int(CONFS->pcache), value - 1);
        QCOMPARE(Writes("pcache"), 2);
        // The trigger goes first, because while it exists an insert into configs needs the table
        // it writes to.
        QSqlQuery("DROP TRIGGER logged").exec();
        QSqlQuery("DROP TABLE writes").exec();
    }

    // A wheel that scrolls the page down and back up passes over every slider and list on it: none
    // of them changes, nothing is stored, and the page scrolls from its top to its end and back.
    // A control the user has given the focus takes the wheel.
    void wheelScrollsThePageAndChangesNoSetting() {
        CONFS->Set(Configs::Pcache, 2);
        CONFS->Set(Configs::Dlfrom, 8); // the end of the window can be chosen too
        CONFS->Set(Configs::Dltill, 20);
        SSettings& s = Build();
        s.resize(350, 320);
        QWidget* viewport = s.scroll->viewport();
        QScrollBar* bar = s.scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > viewport->height());
        QApplication::processEvents();
        const QMap<QString, QString> stored = Stored();
        const QStringList shown = Shown(s);
        QCOMPARE(shown.size(), 7); // six lists and the buffer slider
        QSet<QWidget*> passed;     // the controls the pointer was over
        const auto sweep = [&](int eighths, int until) {
            for (int turn = 0; turn < 2000 && bar->value() != until; ++turn) {
                // Across the page, and at a new height each turn, so that every row is passed.
                const int y = (turn * 37) % viewport->height();
                const int x = 10 + (turn * 53) % (viewport->width() - 20);
                QWidget* under = Notch(viewport, QPoint(x, y), eighths);
                if (WheelGuard::Guarded(under))
                    passed.insert(under);
            }
        };
        sweep(-1, bar->maximum());
        QCOMPARE(bar->value(), bar->maximum());
        sweep(1, 0);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(passed.size(), shown.size()); // every one of them, on the way down or up
        QCOMPARE(Shown(s), shown);
        QCOMPARE(Stored(), stored);
        QVERIFY(!Dialog()); // the language did not change either
        QCOMPARE(int(CONFS->pcache), 2);

        // Given the focus, a list takes the wheel and stores its choice.
        QApplication::setActiveWindow(&s);
        QTRY_VERIFY(s.isActiveWindow());
        s.sample->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(s.sample->hasFocus());
        const int was = s.sample->currentIndex();
        s.scroll->ensureWidgetVisible(s.sample);
        QCOMPARE(Notch(viewport, s.sample->mapTo(viewport, s.sample->rect().center()), -8), s.sample);
        QCOMPARE(s.sample->currentIndex(), was + 1);
        QCOMPARE(Stored().value("asample"), s.sample->currentText());
        // The wheel gives them no focus; Tab and a click still do.
        QCOMPARE(s.sample->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(s.buffer->focusPolicy(), Qt::StrongFocus);
    }

    void everyControlInsideANarrowPanel_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("width");
        const QList<QPair<const char*, Qt::LayoutDirection>> languages = {{"English", Qt::LeftToRight},
                                                                          {"Arabic", Qt::RightToLeft},
                                                                          {"Farsi", Qt::RightToLeft},
                                                                          {"Kurdi", Qt::RightToLeft}};
        // Narrower than ever, the side panel's own width beside the player, a narrow window's.
        for (int width : {340, 350, 480})
            for (const auto& [language, direction] : languages)
                QTest::addRow("%s, %d px", language, width) << QString(language) << direction << width;
    }

    // In the panel's narrowest width, with the program's own look, no control of the page lies
    // past either side of the panel, whatever the length of the language's words; each choice
    // shows its whole text, and every box reads in the page's direction.
    void everyControlInsideANarrowPanel() {
        QFETCH(QString, language);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, width);
        QVERIFY(QFontDatabase::addApplicationFont(":/font/fn.ttf") >= 0);
        QVERIFY(QFontDatabase::addApplicationFont(":/font/fb.ttf") >= 0);
        QTranslator catalogue;
        QVERIFY(catalogue.load(":/qm/" + language));
        QCoreApplication::installTranslator(&catalogue);
        QFile style(qEnvironmentVariable("TARNEL_SOURCE_DIR") + "/resources/skin/style.qss");
        QVERIFY(style.open(QIODevice::ReadOnly));
        const QString sheet = qApp->styleSheet();
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
        const QScopeGuard restore([&] {
            page.reset();
            qApp->setStyleSheet(sheet);
            QCoreApplication::removeTranslator(&catalogue);
        });
        SSettings& s = Build();
        s.setLayoutDirection(direction);
        s.resize(width, 900);
        auto* area = s.findChild<QScrollArea*>();
        QVERIFY(area);
        QTRY_COMPARE(s.width(), width);
        QApplication::processEvents();
        const int right = area->viewport()->width();
        for (QWidget* w : area->widget()->findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                     qobject_cast<QSlider*>(w)))
                continue;
            const QRect at(w->mapTo(area->viewport(), QPoint()), w->size());
            QVERIFY2(at.left() >= 0 && at.right() < right,
                     qPrintable(QString("%1 %2 at %3..%4 of %5")
                                    .arg(w->metaObject()->className(), w->accessibleName())
                                    .arg(at.left())
                                    .arg(at.right())
                                    .arg(right)));
            if (auto* box = qobject_cast<QComboBox*>(w))
                QVERIFY2(box->layoutDirection() == direction, qPrintable(box->accessibleName()));
            if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w))
                TextFits(static_cast<QAbstractButton*>(w));
        }
    }

    // The text's room inside a check box or radio button, beside its mark, holds the whole text.
    static void TextFits(QAbstractButton* button) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<QRadioButton*>(button);
        const QRect room = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(
            room.width() >= needed,
            qPrintable(QString("\"%1\": %2 of %3 px").arg(button->text()).arg(room.width()).arg(needed)));
    }

    void bufferLabelShowsItsValue_data() {
        QTest::addColumn<QString>("language");
        for (const char* lang : {"English", "Arabic", "Farsi", "Kurdi"})
            QTest::newRow(lang) << QString(lang);
    }

    // Whatever the language and value, the label is as wide as its text, and keeps one width.
    void bufferLabelShowsItsValue() {
        QFETCH(QString, language);
        QVERIFY(QFontDatabase::addApplicationFont(":/font/fn.ttf") >= 0);
        QVERIFY(QFontDatabase::addApplicationFont(":/font/fb.ttf") >= 0);
        QTranslator catalogue;
        QVERIFY(catalogue.load(":/qm/" + language));
        QCoreApplication::installTranslator(&catalogue);
        const QString sheet = qApp->styleSheet();
        // Padding and margin are zero, so the label's width can be compared directly with the
        // width of its text.
        qApp->setStyleSheet("QLabel {font-family: kxfont; font-size: 14px; padding: 0; margin: 0}");
        CONFS->Set(Configs::Pcache, 2);
        // Whatever way the test leaves, the application's own state comes back.
        const QScopeGuard restore([&] {
            // The page goes before the style sheet and the catalogue it was built with.
            page.reset();
            qApp->setStyleSheet(sheet);
            QCoreApplication::removeTranslator(&catalogue);
        });
        SSettings& s = Build();
        // Shows that the style sheet took effect; otherwise the widths below would be measured in
        // the wrong font.
        QCOMPARE(s.bufferLabel->font().pixelSize(), 14);
        const int width = s.bufferLabel->width();
        QVERIFY(width >= 70);
        // Both ends of the range and two values between them, so that numbers of different lengths
        // are tried. The width taken before the loop must hold for all of them.
        for (int value : {s.buffer->minimum(), 2, 50, s.buffer->maximum()}) {
            s.buffer->setValue(value);
            const QString text = s.bufferLabel->text();
            QVERIFY2(text.contains(QString::number(value) + "MB"), qPrintable(text));
            const int needed = QFontMetrics(s.bufferLabel->font()).horizontalAdvance(text);
            QVERIFY2(s.bufferLabel->width() >= needed,
                     qPrintable(QString("%1: %2 < %3").arg(text).arg(s.bufferLabel->width()).arg(needed)));
            QCOMPARE(s.bufferLabel->width(), width);
        }
    }

    void eachControlWritesItsSetting() {
        SSettings& s = Build();
        // The field is a function, not a number, so each check reads CONFS afresh after a click.
        struct Check {
            QCheckBox* box;
            const char* key;
            std::function<int()> field;
        };
        const QList<Check> checks{{s.cont, "pcont", [] { return int(CONFS->pcont); }},
                                  {s.pause, "ppause", [] { return int(CONFS->ppause); }},
                                  {s.low, "vlow", [] { return int(CONFS->vlow); }},
                                  {s.gpu, "vgpu", [] { return int(CONFS->vgpu); }},
                                  {s.mono, "amono", [] { return int(CONFS->amono); }},
                                  {s.amplify, "aamp", [] { return int(CONFS->aamp); }}};
        for (const Check& c : checks) {
            // The setting must be 0 or 1, because the expected value after a click is worked out
            // as 1 - was.
            const int was = c.field();
            QCOMPARE(int(c.box->isChecked()), was);
            c.box->click();
            QCOMPARE(c.field(), 1 - was);
            QCOMPARE(Stored().value(c.key), QString::number(1 - was));
            // A change that is not a click (a program's) writes nothing.
            c.box->setChecked(was != 0);
            QCOMPARE(c.field(), 1 - was);
        }
        // The id of the button in the group is itself the number stored.
        for (int id : {3, 2, 1}) {
            s.quality->button(id)->click();
            QCOMPARE(int(CONFS->vquality), id);
            QCOMPARE(Stored().value("vquality"), QString::number(id));
        }
        // A number is stored as it reads, while Auto is stored as 0. Choosing 44100 first makes
        // Auto a real change.
        s.rate->setCurrentText("44100");
        QCOMPARE(int(CONFS->arate), 44100);
        s.rate->setCurrentText("Auto");
        QCOMPARE(int(CONFS->arate), 0);
        QCOMPARE(Stored().value("arate"), QString("0"));
        // Unlike the rate, the sample type is stored as its text.
        s.sample->setCurrentText("Int32");
        QCOMPARE(CONFS->SampleType(), QString("Int32"));
        QCOMPARE(Stored().value("asample"), QString("Int32"));
        // The address is recorded in desktop, which init emptied, so exactly one entry must be
        // there.
        s.help->click();
        QCOMPARE(desktop->urls.size(), 1);
        QCOMPARE(desktop->urls.first().path(), QString("/player/help/setting"));
        QCOMPARE(desktop->urls.first().scheme(), QString("https"));
    }

    // The window builds the page at its start; the sound server is asked for its outputs only when
    // the page is first shown, and listing them writes no setting.
    void deviceListWaitsForThePage() {
        CONFS->Set(Configs::Adevice, QString("first_sink"));
        SSettings unseen([](int, int) {});
        QCOMPARE(Items(unseen.device), QStringList{"Default Output Device"});
        unseen.show();
        QCOMPARE(Items(unseen.device), (QStringList{"Default Output Device", "first_sink", kLongSink}));
        QCOMPARE(unseen.device->currentText(), QString("first_sink"));
        QCOMPARE(Stored().value("adevice"), QString("first_sink"));
        unseen.hide();
        unseen.show();
        QCOMPARE(unseen.device->count(), 3);
    }

    void deviceListIsTheServersAndTheChoiceIsPlayedOn() {
        // Neither of the two sinks has this name, so the page meets a stored device that is not in
        // its list.
        CONFS->Set(Configs::Adevice, QString("a_sink_that_left"));
        SSettings& s = Build();
        QCOMPARE(Items(s.device), (QStringList{"Default Output Device", "first_sink", kLongSink}));
        // The stored device is gone: the first entry shows and the setting stays.
        QCOMPARE(s.device->currentIndex(), 0);
        QCOMPARE(CONFS->AudioDevice(), QString("a_sink_that_left"));
        // The long name does not widen the list.
        QVERIFY2(s.device->sizeHint().width() < s.device->fontMetrics().horizontalAdvance(kLongSink),
                 qPrintable(QString::number(s.device->sizeHint().width())));
        QCOMPARE(s.device->layoutDirection(), Qt::LeftToRight);
        // The next medium's choice, as the player makes it, is the sink picked here.
        s.device->setCurrentText(kLongSink);
        QCOMPARE(Stored().value("adevice"), kLongSink);
        // ChooseAudio is not given a device name; the sink it returns shows that the page's choice
        // reached the settings it goes by.
        AudioChoice choice = ChooseAudio(2);
        QVERIFY(choice.own);
        QCOMPARE(choice.sink, kLongSink);
        s.device->setCurrentText("first_sink");
        QCOMPARE(ChooseAudio(2).sink, QString("first_sink"));
        // The first entry is the server's default, whatever its name.
        s.device->setCurrentIndex(0);
        QCOMPARE(CONFS->AudioDevice(), QString("Default Output Device"));
        choice = ChooseAudio(2);
        // The test does not set which sink is the server's default, so either is accepted. What
        // matters is that a real sink comes back and not the text of the first entry.
        QVERIFY(choice.sink == "first_sink" || choice.sink == kLongSink);
    }

    void languageAsksWhenToRestart() {
        // Set to English, so that picking Farsi below is a change.
        CONFS->Set(Configs::Plang, QString("English"));
        SSettings& s = Build();
        QCOMPARE(s.language->currentText(), QString("English"));
        QCOMPARE(Items(s.language), (QStringList{"Arabic", "English", "Farsi", "Kurdi"}));
        s.language->setCurrentText("Farsi");
        QCOMPARE(CONFS->plang, QString("Farsi"));
        QCOMPARE(Stored().value("plang"), QString("Farsi"));
        WDialog* asked = Dialog();
        QVERIFY(asked);
        QVERIFY(ButtonOf(asked, "Restart"));
        // Later only puts off the restart: the language was already stored before the question was
        // answered.
        ButtonOf(asked, "Later")->click();
        // Waits until the first dialog is gone, or the next call to Dialog could return it instead
        // of the new one.
        QTRY_VERIFY(!Dialog());
        QCOMPARE(restarts, 0);
        s.language->setCurrentText("Arabic");
        asked = Dialog();
        QVERIFY(asked);
        ButtonOf(asked, "Restart")->click();
        QCOMPARE(restarts, 1);
        QCOMPARE(Stored().value("plang"), QString("Arabic"));
    }

    void resetAsksFirst() {
        SSettings& s = Build();
        QCOMPARE(s.reset->objectName(), QString("reset"));
        // One row of data, so that the count after Cancel can show that nothing was deleted.
        QSqlQuery("INSERT INTO licenses (lid, user, info) VALUES (x'01', '{}', '{}')").exec();
        s.reset->click();
        WDialog* asked = Dialog();
        QVERIFY(asked);
        QVERIFY(ButtonOf(asked, "Reset DB"));
        ButtonOf(asked, "Cancel")->click();
        QTRY_VERIFY(!Dialog());
        QCOMPARE(resets, 0);
        QCOMPARE(QSqlQuery("SELECT COUNT(*) FROM licenses").next(), true);
        QSqlQuery count("SELECT COUNT(*) FROM licenses");
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 1);
        // Only the confirming button calls the reset callback, and it does so once: the counter
        // goes from 0 to 1.
        s.reset->click();
        ButtonOf(Dialog(), "Reset DB")->click();
        QCOMPARE(resets, 1);
    }

    // The reset of a library broken past reading keeps it aside, byte for byte, asks for the new
    // process, and the next open starts a fresh library that works.
    void resetKeepsTheBrokenLibraryAside() {
        SSettings& s = Build(true);
        const QString file = Database::FilePath();
        const QStringList keptBefore = Database::KeptLibraries();
        Database::Close();
        const QByteArray broken = QByteArray("not a library ") + QByteArray(8192, '\x5a');
        QVERIFY(files::WriteAll(file, broken));
        QVERIFY(Database::Open());
        QVERIFY(!QSqlQuery().exec("SELECT COUNT(*) FROM licenses"));
        s.reset->click();
        ButtonOf(Dialog(), "Reset DB")->click();
        QVERIFY(restart::Asked());
        const QStringList kept = Database::KeptLibraries();
        QCOMPARE(kept.size(), keptBefore.size() + 1);
        QCOMPARE(files::ReadAll(kept.first()), broken);
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(Database::Open());
        Database::Schema();
        QVERIFY(QSqlQuery().exec("INSERT INTO licenses (lid, user, info) VALUES (x'02', '{}', '{}')"));
        QSqlQuery count("SELECT COUNT(*) FROM licenses");
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 1);
    }

    void formLayout() {
        SSettings& s = Build();
        auto* form = qobject_cast<QFormLayout*>(s.content->layout());
        QVERIFY(form);
        QCOMPARE(form->fieldGrowthPolicy(), QFormLayout::ExpandingFieldsGrow);
        QCOMPARE(form->horizontalSpacing(), 15);
        QCOMPARE(form->verticalSpacing(), 10);
        const QList<QLabel*> sections = s.content->findChildren<QLabel*>("sect");
        QCOMPARE(sections.size(), 5);
        QCOMPARE(sections.first()->contentsMargins(), QMargins(0, 0, 0, 5));
        for (int i = 1; i < sections.size(); ++i)
            QCOMPARE(sections.at(i)->contentsMargins(), QMargins(0, 15, 0, 5));
        QCOMPARE(s.title->text(), QString("Settings"));
        // These four take the width of the form.
        for (QComboBox* box : {s.language, s.from, s.till, s.device})
            QVERIFY(box->width() > s.content->width() / 2);
        QCOMPARE(Items(s.sample), (QStringList{"Auto", "Float", "Int16", "Int32", "UInt8"}));
        QCOMPARE(s.rate->count(), 10);
        QVERIFY(s.quality->button(int(CONFS->vquality))->isChecked());
    }
};

// Creates the application object and runs the private slots as tests. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstSSettings)
#include "tst_ssettings.moc"
