/*
 * Reports go into the error view as a code, a value and a text, and the tests read the result back
 * through its accessors: message, icon, action buttons, help link and foot. Slots with a "_data"
 * partner run once per table row, with a newly built view each time, so rows share no widget
 * state. What they do share is the English catalogue, installed once before the first test. The
 * language tests lay a second catalogue over it for a single Show call and take it off again.
 */
#include "app/Main.h"
#include "base/Edition.h"
#include "support/ReadingOrder.h"
#include "ui/MError.h"

#include "support/OpenedUrls.h"

#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

namespace {

// QImage compares the pixel format as well as the pixels, so both sides are brought to one format
// first; otherwise two equal pictures stored differently would count as different.
QImage Image(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

const QChar kLrm(0x200E);

} // namespace

// The english member has to live as long as the tests run: an installed QTranslator is only
// pointed to by the application, and destroying it takes its texts away.
class TestMError : public QObject {
    Q_OBJECT
    QTranslator english;

    // The action buttons in row order, with their names for the table.
    static QList<QPair<QString, QPushButton*>> Buttons(const MError& e) {
        // The names are what the "buttons" column lists. Texts would not do, since Retry and
        // RetryCourse both read "Retry". The order counts too, because codes() compares whole
        // lists. LinkButton is left out here and checked through the anchor.
        return {{"Redownload", e.Redownload()},
                {"Retry", e.Retry()},
                {"RetryCourse", e.RetryCourse()},
                {"Exam", e.Exam()},
                {"Support", e.Support()}};
    }

private Q_SLOTS:
    // Qt Test runs this once before the other tests and skips them if it fails, so a missing
    // catalogue is reported here and not as a wrong message in each row.
    void initTestCase() {
        Main::Look(*qApp);
        QVERIFY(english.load(":/qm/English"));
        QCoreApplication::installTranslator(&english);
    }

    void layout() {
        MError error;
        // A new view stays hidden until something is reported; zeroHides() relies on the same
        // starting state.
        QVERIFY(error.isHidden());
        QCOMPARE(error.Foot()->objectName(), QString("Foot"));
        auto* btns = error.findChild<QFrame*>("Btns");
        QVERIFY(btns);
        QCOMPARE(btns->cursor().shape(), Qt::PointingHandCursor);
        // Row order: the five actions, then the help link.
        QList<QPushButton*> row;
        // A spacer or a widget that is no push button becomes a null entry, so it fails the
        // comparison below instead of being passed over.
        for (int i = 0; i < btns->layout()->count(); ++i)
            row << qobject_cast<QPushButton*>(btns->layout()->itemAt(i)->widget());
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(row, (QList<QPushButton*>{error.Redownload(), error.Retry(), error.RetryCourse(),
                                           error.Exam(), error.Support(), error.LinkButton()}));
        QStringList texts;
        // The link button, sixth in the row, is left out because its text depends on the report.
        for (QPushButton* b : row.mid(0, 5))
            texts << b->text();
        QCOMPARE(texts, (QStringList{"Redownload", "Retry", "Retry", "Go to Exam", "Package Support"}));
        QVERIFY(error.Message()->wordWrap());
    }

    // Each row: the report, the English message, the amber icon or not, the help anchor (empty:
    // no link), the link's text, the buttons that show and whether the foot shows.
    void codes_data() {
        // The rows below must stream their values in the order and with the types of these
        // columns. The messages are compared character by character with the English catalogue, so
        // a change of wording there has to be made here as well.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("amber");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("foot");
        // An empty list states that no action button may show, not that the buttons go unchecked.
        const QStringList none;
        QTest::newRow("1 new version") << 1 << 0 << ""
                                       << "A new version of the app is available." << true << "../#p2"
                                       << "Download New Version" << none << true;
        QTest::newRow("4 audio") << 4 << -3 << ""
                                 << "Error\u200E-3\u200E in playing audio." << false << "settings#aud-err"
                                 << "Error Help" << none << true;
        QTest::newRow("5 prerequisite")
            << 5 << 0 << ""
            << "You have not passed the prerequisite test for this part." << false << ""
            << "" << QStringList{"Exam"} << true;
        QTest::newRow("8 not a course medium")
            << 8 << 0 << ""
            << "This file is not a course file the app can play. Download it again; if the problem persists, "
               "contact support."
            << false << ""
            << "" << QStringList{"Redownload", "Retry", "Support"} << true;
        QTest::newRow("11 open") << 11 << 2 << ""
                                 << "Error \u200E2\u200E occured while openning the file." << false
                                 << "errors#fopen"
                                 << "Error Help" << QStringList{"Retry"} << true;
        QTest::newRow("12 read") << 12 << 5 << ""
                                 << "Error \u200E5\u200E occured while reading the file." << false
                                 << "errors#fread"
                                 << "Error Help" << QStringList{"Retry"} << true;
        QTest::newRow("13 write") << 13 << 28 << ""
                                  << "Error \u200E28\u200E occured while writing the file." << false
                                  << "errors#fwrite"
                                  << "Error Help" << QStringList{"Retry"} << true;
        // The drive's name holds "%2" on purpose, which is also a place marker for QString::arg.
        // It must come out as written, not be filled with another value.
        QTest::newRow("14 space")
            << 14 << 120 << "/media/disk %2"
            << "Free up at least \u200E120\u200E MB of space on drive \u200E/media/disk %2\u200E." << false
            << "errors#fspace"
            << "Error Help" << QStringList{"Retry"} << true;
        // The value 99 is expected twice: between marks in the message and at the end of the
        // anchor.
        QTest::newRow("18 offline")
            << 18 << 99 << ""
            << "Network Error\u200E99\u200E while updating. Altough you can use it offline but "
               "the data might be outdated."
            << true << "errors#net99"
            << "Network Error Help" << QStringList{"RetryCourse"} << true;
        QTest::newRow("19 engine missing")
            << 19 << 0 << ""
            << "Playback cannot start: a part of the player is missing or damaged. Please install the player "
               "again."
            << false << ""
            << "" << QStringList{"Support"} << true;
        QTest::newRow("550 update required")
            << 550 << 0 << ""
            << "This version of the app is no longer supported, please download and instal the new version."
            << false << "../#p2"
            << "Download New Version" << none << true;
        // With neither a button nor a link to hold, the foot is hidden. The table keeps to this
        // throughout: the foot shows exactly in the rows that have a button or an anchor.
        QTest::newRow("580 unknown file")
            << 580 << 0 << ""
            << "This file is not uploaded or removed from the server by the publisher." << false << ""
            << "" << none << false;
        QTest::newRow("581 newer player")
            << 581 << 0 << ""
            << "This file requires a newer version of the app to be played." << false << "../#p2"
            << "Download New Version" << none << true;
        QTest::newRow("582 incomplete") << 582 << 0 << ""
                                        << "This file is not completely uploaded yet." << false << ""
                                        << "" << none << false;
        QTest::newRow("584 limited")
            << 584 << 0 << ""
            << "It is not possible to access this article due to one of the reasons of not passing the "
               "prerequisite exam, not paying the installments or... Contact support for more information."
            << false << ""
            << "" << QStringList{"Support"} << true;
        // With an empty text this code gets the general message, which holds the code and the
        // value as two separately marked numbers, the value even when it is 0.
        QTest::newRow("503 without text")
            << 503 << 0 << ""
            << "Unknown error \u200E503\u200E-\u200E0\u200E occured." << false << ""
            << "" << none << false;
        // A text given with this code is the whole message: the value 7 appears nowhere in it.
        QTest::newRow("403 with the server's text") << 403 << 7 << "Course closed"
                                                    << "Course closed" << false << ""
                                                    << "" << none << false;
        QTest::newRow("negative code") << -1 << 3 << ""
                                       << "Unknown error \u200E-1\u200E-\u200E3\u200E occured." << false << ""
                                       << "" << none << false;
        // Code and value stand together inside one pair of marks. The hyphen in "700-5" is the
        // minus sign of the value -5, not a separator as in the general message.
        QTest::newRow("700 decoder") << 700 << -5 << ""
                                     << "Error \u200E700-5\u200E occured while playing the file." << false
                                     << ""
                                     << "" << QStringList{"Redownload", "Retry"} << true;
        // Here a text is passed but must not reach the message, unlike with code 403.
        QTest::newRow("612 decoder") << 612 << -22 << "ignored"
                                     << "Error \u200E612-22\u200E occured while playing the file." << false
                                     << ""
                                     << "" << QStringList{"Redownload", "Retry"} << true;
    }
    void codes() {
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(bool, amber);
        QFETCH(QString, anchor);
        QFETCH(QString, link);
        QFETCH(QStringList, buttons);
        QFETCH(bool, foot);
        QWidget view;
        view.resize(800, 500);
        // The view owns the error widget and deletes it when the test returns, also when a failed
        // check returns early.
        auto* error = new MError(&view);
        error->resize(view.size());
        // isVisible() is true only while the parents are shown too, so without this the visibility
        // checks below would fail for correct rows.
        view.show();
        // A previous message with everything on must not leave anything behind.
        error->Show("Old", "old#anchor", 2 | 4 | 8 | 16 | 32, "Old link");
        error->Show(code, value, text);
        QVERIFY(error->isVisible());
        // QTEST fetches the "message" column itself, which is why there is no QFETCH for it above.
        QTEST(error->Message()->text(), "message");
        const QString icon = amber ? ":/img/errory.svg" : ":/img/error.svg";
        // The expected icon is rendered at 80 by 80 because images of different sizes are never
        // equal.
        QCOMPARE(Image(error->Icon()->pixmap(Qt::ReturnByValue)), Image(QIcon(icon).pixmap(80, 80)));
        QCOMPARE(error->Foot()->isVisible(), foot);
        QStringList shown;
        for (const auto& button : Buttons(*error))
            if (button.second->isVisible())
                shown << button.first;
        QCOMPARE(shown, buttons);
        QCOMPARE(error->LinkButton()->isVisible(), !anchor.isEmpty());
        // Without a link only the button's absence is checked; Anchor() and the link's text may
        // hold anything then.
        if (!anchor.isEmpty()) {
            QCOMPARE(error->Anchor(), anchor);
            QCOMPARE(error->LinkButton()->text(), link);
        }
    }

    // Codes and paths inside right-to-left messages keep their written order: each inserted value
    // is wrapped in left-to-right marks by the code, whatever the catalogue says.
    void valuesReadAsWrittenRightToLeft_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marked"); // the value as the message must hold it
        // Held as a string so that + joins text on either side of it.
        const QString m = kLrm;
        for (const QString lang : {"Arabic", "Farsi", "Kurdi"}) {
            // The prefix keeps row names apart between languages, as in "Arabic audio" and "Farsi
            // audio".
            const QByteArray l = lang.toLatin1() + " ";
            QTest::newRow(l + "audio") << lang << 4 << -3 << "" << m + "-3" + m;
            QTest::newRow(l + "open") << lang << 11 << 2 << "" << m + "2" + m;
            QTest::newRow(l + "read") << lang << 12 << -5 << "" << m + "-5" + m;
            QTest::newRow(l + "write") << lang << 13 << 28 << "" << m + "28" + m;
            // One mark on each side of the drive's name, also where the name already ends or
            // starts with one.
            QTest::newRow(l + "space drive") << lang << 14 << 120 << "/media/disk/" << m + "/media/disk/" + m;
            QTest::newRow(l + "space drive marked")
                << lang << 14 << 120 << "/media/disk/" + m << m + "/media/disk/" + m;
            QTest::newRow(l + "space drive marked twice")
                << lang << 14 << 120 << m + "/media/disk/" + m << m + "/media/disk/" + m;
            // The same message holds two values. This row looks for the amount, the ones above for
            // the drive.
            QTest::newRow(l + "space amount") << lang << 14 << 120 << "/" << m + "120" + m;
            QTest::newRow(l + "offline") << lang << 18 << 99 << "" << m + "99" + m;
            QTest::newRow(l + "unknown") << lang << 17 << 3 << "" << m + "17" + m + "-" + m + "3" + m;
            QTest::newRow(l + "unknown negative")
                << lang << -1 << 3 << "" << m + "-1" + m + "-" + m + "3" + m;
            QTest::newRow(l + "decoder") << lang << 601 << -22 << "" << m + "601-22" + m;
        }
    }
    void valuesReadAsWrittenRightToLeft() {
        QFETCH(QString, lang);
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(QString, marked);
        QTranslator catalogue;
        QVERIFY(catalogue.load(":/qm/" + lang));
        // The translator installed last is asked first, so this catalogue takes precedence over
        // the English one.
        QCoreApplication::installTranslator(&catalogue);
        MError error;
        error.Show(code, value, text);
        // Show has already set the text, and each check below returns from the test when it fails,
        // so the catalogue is removed before them.
        QCoreApplication::removeTranslator(&catalogue);
        const QString message = error.Message()->text();
        // Arabic-script letters have this direction and Latin ones do not, so a message that fell
        // back to English fails here.
        QVERIFY2(message.at(0).direction() == QChar::DirAL, qPrintable(message)); // translated
        const int at = message.indexOf(marked);
        // Has to come before the last check, which uses the position as the start of its range;
        // indexOf gives -1 when the marked value is missing.
        QVERIFY2(at >= 0, qPrintable(message));
        // Looks for two marks side by side. The general message passes, since in "17", mark,
        // hyphen, mark, "3" the hyphen stands between them.
        QVERIFY2(!message.contains(QString(kLrm) + kLrm), qPrintable(message)); // one mark is enough
        QVERIFY2(ReadsLeftToRight(message, at, at + marked.size()), qPrintable(message));
    }

    // An exam the service could not read results of: said in every language, with the way to support.
    void examDamagedInEveryLanguage_data() {
        QTest::addColumn<QString>("lang");
        // Only the beginning is compared, so the rest of each translation can be reworded without
        // touching this table.
        QTest::addColumn<QString>("start"); // the message's first words
        QTest::newRow("English") << "English"
                                 << "This exam cannot be taken";
        QTest::newRow("Arabic") << "Arabic" << QString::fromUtf8("لا يمكن أداء هذا الاختبار");
        QTest::newRow("Farsi") << "Farsi" << QString::fromUtf8("این آزمون قابل برگزاری نیست");
        QTest::newRow("Kurdi") << "Kurdi" << QString::fromUtf8("ئەم تاقیکردنەوەیە ناکرێت");
    }
    void examDamagedInEveryLanguage() {
        QFETCH(QString, lang);
        QFETCH(QString, start);
        QTranslator catalogue;
        QVERIFY(catalogue.load(":/qm/" + lang));
        QCoreApplication::installTranslator(&catalogue);
        MError error;
        error.Show(7, 0, QString());
        QCoreApplication::removeTranslator(&catalogue);
        QVERIFY2(error.Message()->text().startsWith(start), qPrintable(error.Message()->text()));
        // isHidden() reads the button's own state and does not depend on whether its parents are
        // on screen.
        QVERIFY(!error.Support()->isHidden());
        QVERIFY(error.Retry()->isHidden());
    }

    void zeroHides() {
        MError error;
        // The view has to be showing first: a new one is hidden anyway, and the check after code 0
        // would then prove nothing.
        error.Show(11, 1, QString());
        QVERIFY(!error.isHidden());
        error.Show(0, 0, QString());
        QVERIFY(error.isHidden());
    }

    // The path is "/player/help/" followed by the anchor that codes_data() lists for the code. The
    // ".." of "../#p2" stays in the address as it is.
    void helpLink_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("path");
        QTest::newRow("offline") << 18 << 99 << "/player/help/errors#net99";
        QTest::newRow("new version") << 1 << 0 << "/player/help/../#p2";
        QTest::newRow("audio") << 4 << 1 << "/player/help/settings#aud-err";
        QTest::newRow("space") << 14 << 10 << "/player/help/errors#fspace";
    }
    void helpLink() {
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(QString, path);
        OpenedUrls sink;
        QWidget view;
        view.resize(600, 400);
        auto* error = new MError(&view);
        error->resize(view.size());
        view.show();
        // The text serves the space row, whose message names a drive.
        error->Show(code, value, "C:");
        QTest::mouseClick(error->LinkButton(), Qt::LeftButton);
        // Exactly one address per click; a failure returns here, before the list is indexed.
        QCOMPARE(sink.urls.size(), 1);
        // The host is taken from the current edition, so the table holds paths only.
        QCOMPARE(sink.urls[0].toString(), "https://" + Edition::Current().webHost + path);
    }

    void updateForm() {
        QWidget view;
        auto* error = new MError(&view);
        view.show();
        // Code 612 turns on Redownload and Retry, and has no link. ShowUp must then reverse both:
        // no action button left, and the download link on.
        error->Show(612, -1, QString());
        error->ShowUp("Please update.");
        QCOMPARE(error->Message()->text(), QString("Please update."));
        QCOMPARE(error->Anchor(), QString("../#p2"));
        QVERIFY(error->LinkButton()->isVisible());
        QCOMPARE(error->LinkButton()->text(), QString("Download New Version"));
        for (const auto& button : Buttons(*error))
            QVERIFY2(!button.second->isVisible(), qPrintable(button.first));
    }
};

// Creates the QApplication before the test object, so qApp is valid in initTestCase() and widgets
// can be built. The moc output included below is needed because the Q_OBJECT class is declared in
// a source file; Qt Test finds the slots and their "_data" partners through it.
QTEST_MAIN(TestMError)
#include "tst_merror.moc"
