/*
 * Checks the message dialog: where it stands, how chained Button() and Message() calls build it,
 * how it is dragged and what becomes of keys and clicks. Message() with true shows the dialog at
 * once, with false it only fills it. A click on a button hides the dialog, runs the action and
 * leaves the deletion to the event loop, so the tests that click create it with new and watch it
 * through a QPointer.
 */
#include "widgets/WDialog.h"

#include "base/Configs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

class TestWDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void centredOnParentsWindow() {
        QWidget window;
        window.setGeometry(100, 120, 900, 700);
        auto* inner = new QWidget(&window);
        inner->setGeometry(10, 10, 50, 50); // the child, not the window, is the parent
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The parent is a small widget near the window's corner; centring on it instead of on its
        // window would miss by hundreds of pixels.
        auto* dialog = new WDialog(inner);
        dialog->Message("Some words that need a line or two.", true);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QPoint want = window.mapToGlobal(window.rect().center());
        const QPoint got = dialog->mapToGlobal(dialog->rect().center());
        // Horizontal and vertical distance together may be 2, which leaves room for the halves
        // lost when odd sizes are divided.
        QVERIFY2((want - got).manhattanLength() <= 2,
                 qPrintable(QString("window centre %1,%2 dialog centre %3,%4")
                                .arg(want.x())
                                .arg(want.y())
                                .arg(got.x())
                                .arg(got.y())));
        QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(dialog->minimumWidth() >= 330);
        delete dialog;
    }

    void clickRunsActionOnceAndRemovesDialog() {
        int runs = 0;
        QPointer<WDialog> dialog = new WDialog;
        dialog->Button("One", [&runs] { ++runs; })->Button("Two", {});
        dialog->Message("Question?", true);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // The buttons come in the order of the Button() calls, so index 0 is "One".
        auto buttons = dialog->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->text(), QString("One"));
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(runs, 1);
        // Hiding and the action are done when the click returns, but the deletion waits for the
        // event loop, which QTRY_VERIFY keeps running until the pointer is null or time runs out.
        QTRY_VERIFY(dialog.isNull());
        // Counted again, since the removal must not run the action a second time.
        QCOMPARE(runs, 1);
    }

    void messageIsRichTextInADivWithFixedHeight() {
        WDialog dialog;
        dialog.Message("<b>bold</b> text", false);
        auto* label = qobject_cast<QLabel*>(dialog.Body());
        QVERIFY(label);
        QCOMPARE(label->text(), QString("<div><b>bold</b> text</div>"));
        QVERIFY(label->wordWrap());
        QCOMPARE(label->minimumHeight(), 80);
        // Equal limits fix the height, and it is worked out while the dialog is still hidden.
        QCOMPARE(dialog.minimumHeight(), dialog.maximumHeight());
        QVERIFY(dialog.height() >= 120);
        QVERIFY(!dialog.isVisible());
    }

    void leftDragMovesOtherButtonsDoNot() {
        WDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint start = dialog.pos();
        // A move carries the held button as a real drag does.
        auto send = [&dialog](QEvent::Type type, QPoint global, Qt::MouseButton button) {
            // A move event names no button in button(); the held ones are in buttons(). The local
            // position is worked out anew for each event, because the dialog moves between them.
            QMouseEvent e(type, dialog.mapFromGlobal(global), global,
                          type == QEvent::MouseMove ? Qt::NoButton : button, button, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &e);
        };
        const QPoint g = dialog.mapToGlobal(QPoint(20, 20));
        send(QEvent::MouseButtonPress, g, Qt::LeftButton);
        send(QEvent::MouseMove, g + QPoint(30, 15), Qt::LeftButton);
        QCOMPARE(dialog.pos(), start + QPoint(30, 15));
        send(QEvent::MouseButtonRelease, g + QPoint(30, 15), Qt::LeftButton);
        // The left button is still reported as held, yet the dialog stays: the release has ended
        // the drag, whatever a later move says.
        send(QEvent::MouseMove, g + QPoint(80, 80), Qt::LeftButton);
        QCOMPARE(dialog.pos(), start + QPoint(30, 15));
        send(QEvent::MouseButtonPress, g, Qt::RightButton);
        send(QEvent::MouseMove, g + QPoint(50, 50), Qt::RightButton);
        QCOMPARE(dialog.pos(), start + QPoint(30, 15));
    }

    // A notice shown aside leaves the keys to the window it was asked over, even when the window
    // system makes it active; a click still presses its button.
    void asideLeavesTheKeysToItsWindow() {
        QWidget window;
        auto* field = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        int presses = 0;
        QPointer<WDialog> notice = new WDialog(&window);
        notice->Button("Understand", [&presses] { ++presses; })->Message("Faster.", false);
        // Message() was told not to show the notice, so this call does, without making it modal.
        notice->ShowAside();
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->windowModality(), Qt::NonModal);
        QPushButton* button = notice->findChild<QPushButton*>();
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        // The keys go to the notice itself, as if it had been made active. The letter and the
        // space must arrive in the field, Return adds no text there, and neither Space nor Return
        // may press the button.
        for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Return})
            QTest::keyClick(notice.data(), key);
        QCOMPARE(field->text(), QString("a "));
        QCOMPARE(presses, 0);
        QVERIFY(notice->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(presses, 1);
        QTRY_VERIFY(notice.isNull());
    }

    void buttonsFollowTheInterfacesDirection_data() {
        QTest::addColumn<bool>("ltr");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << true << Qt::LeftToRight;
        QTest::newRow("right to left") << false << Qt::RightToLeft;
    }

    // Asked over a window that reads left to right whatever the language, as the main window does:
    // the first button stands where a reader of the interface's language starts.
    void buttonsFollowTheInterfacesDirection() {
        QFETCH(bool, ltr);
        QFETCH(Qt::LayoutDirection, direction);
        Configs configs;
        configs.ltr = ltr;
        CONFS = &configs;
        // CONFS points to a local object here. The guard is declared after `configs`, so it clears
        // the pointer before the object goes, also when a failed check returns early.
        const QScopeGuard forget([] { CONFS = nullptr; });
        QWidget window;
        // Set outright, so the right-to-left row passes only if the dialog does not simply inherit
        // the window's direction.
        window.setLayoutDirection(Qt::LeftToRight);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* dialog = new WDialog(&window);
        dialog->Button("First")->Button("Second")->Message("Which one?", true);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->layoutDirection(), direction);
        const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 2);
        const int first = buttons[0]->mapTo(dialog, QPoint()).x();
        const int second = buttons[1]->mapTo(dialog, QPoint()).x();
        // From right to left the first button stands further right, so its x is the greater one.
        QVERIFY2(ltr ? first < second : first > second,
                 qPrintable(QString("first at %1, second at %2").arg(first).arg(second)));
        auto* label = qobject_cast<QLabel*>(dialog->Body());
        QVERIFY(label);
        QCOMPARE(label->layoutDirection(), direction);
        delete dialog;
    }
};

QTEST_MAIN(TestWDialog)
#include "tst_wdialog.moc"
