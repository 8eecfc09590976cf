// SPDX-License-Identifier: MIT
#include "platform/x11/module1.h"
#include "tests/support/desktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

// Drives real windows on an X display and checks, through the desktop helpers, the window-manager
// state that setWindowKind, showWindow and SattOverst leave behind. init builds two fresh windows
// for every test: typing, which holds a line edit the user types into, and ringer, which is kept
// off the taskbar. cleanup deletes both and returns to workspace 0, so no test starts where
// another left off. Most checks poll with QTRY, because the window manager applies state
// asynchronously.
class TestModule1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void shouldKeepWindowOffTaskbarAcrossHideAndShow();
    void shouldOfferNoMaximiseOnFixedSizeWindow();
    void shouldKeepWindowAboveWithoutFocusOrMoveUntilTakenOut_data();
    void shouldKeepWindowAboveWithoutFocusOrMoveUntilTakenOut();
    void shouldKeepAboveStateAcrossHideAndShow();
    void shouldIgnoreUnknownHandle();

private:
    void typeInto();

    QWidget *typing = nullptr; // the window the user is typing in
    QLineEdit *field = nullptr;
    QWidget *ringer = nullptr; // the window that gets kept above
};

void TestModule1::init()
{
    typing = new QWidget;
    field = new QLineEdit(typing);
    (new QVBoxLayout(typing))->addWidget(field);
    // Shown on the taskbar, unlike ringer, so it is the contrast case in the taskbar test.
    setWindowKind(typing, TitleBarButtons::CloseAndMinimise, TaskbarEntry::Shown);

    ringer = new QWidget;
    ringer->setFixedSize(153, 217);
    setWindowKind(ringer, TitleBarButtons::Close, TaskbarEntry::Hidden);
}

void TestModule1::cleanup()
{
    delete ringer;
    delete typing;
    // Rows with userOnOtherWorkspace end on workspace 1. Waiting for the window manager to confirm
    // the switch keeps the next init from racing it.
    desktop::switchToWorkspace(0);
    QTRY_COMPARE(desktop::currentWorkspace(), 0u);
}

// Focuses typing and sends real keystrokes, so later checks can tell whether keyboard input still
// lands in field. Checking Qt's focus widget alone would miss a window manager that moved focus
// elsewhere.
void TestModule1::typeInto()
{
    showWindow(typing);
    field->setFocus();
    QTRY_COMPARE(desktop::focusedWindow(), typing->winId());
    QTRY_COMPARE(QApplication::focusWidget(), field);
    field->clear();
    desktop::type(QStringLiteral("07"));
    QTRY_COMPARE(field->text(), QStringLiteral("07"));
}

void TestModule1::shouldKeepWindowOffTaskbarAcrossHideAndShow()
{
    // Window managers forget the state when a window is withdrawn.
    for (int round = 0; round < 2; ++round) {
        showWindow(ringer);
        QTRY_VERIFY(desktop::isMapped(ringer->winId()));
        QTRY_VERIFY(desktop::hasState(ringer->winId(), "SKIP_TASKBAR"));
        ringer->hide();
        QTRY_VERIFY(!desktop::isMapped(ringer->winId()));
    }

    showWindow(typing);
    QTRY_VERIFY(desktop::isMapped(typing->winId()));
    QVERIFY(!desktop::hasState(typing->winId(), "SKIP_TASKBAR"));
}

void TestModule1::shouldOfferNoMaximiseOnFixedSizeWindow()
{
    typing->setFixedSize(178, 239);
    showWindow(typing);
    QTRY_VERIFY(desktop::allows(typing->winId(), "CLOSE"));
    QVERIFY(desktop::allows(typing->winId(), "MINIMIZE"));
    // Close and minimise are still allowed. Only maximise goes, because the window has a fixed
    // size.
    QVERIFY(!desktop::offersMaximise(typing->winId()));
}

// The three ways ringer is out of view before SattOverst is called: withdrawn by hide(), mapped
// but on a workspace the user left, or minimised.
enum class OutOfSight { Hidden, LeftOpen, Minimised };

void TestModule1::shouldKeepWindowAboveWithoutFocusOrMoveUntilTakenOut_data()
{
    QTest::addColumn<OutOfSight>("outOfSight");
    QTest::addColumn<bool>("userOnOtherWorkspace");
    QTest::newRow("hidden") << OutOfSight::Hidden << true;
    // LeftOpen has no row on the current workspace: the window would stay mapped there, and the
    // wait for it to be unmapped would fail.
    QTest::newRow("left open on another workspace") << OutOfSight::LeftOpen << true;
    QTest::newRow("minimised") << OutOfSight::Minimised << false;
    QTest::newRow("minimised on another workspace") << OutOfSight::Minimised << true;
}

void TestModule1::shouldKeepWindowAboveWithoutFocusOrMoveUntilTakenOut()
{
    QFETCH(OutOfSight, outOfSight);
    QFETCH(bool, userOnOtherWorkspace);
    showWindow(ringer);
    QTRY_VERIFY(desktop::isMapped(ringer->winId()));
    QTest::qWait(200); // let the window manager finish placing it
    const WId id = ringer->winId();
    // Read after the settling wait. Every round compares against it, so bringing the window back
    // must not move it.
    const QPoint placed = desktop::position(id);
    if (outOfSight == OutOfSight::Hidden)
        ringer->hide();
    else if (outOfSight == OutOfSight::Minimised)
        desktop::minimise(id);
    if (userOnOtherWorkspace) {
        desktop::switchToWorkspace(1);
        QTRY_COMPARE(desktop::currentWorkspace(), 1u);
    }
    QTRY_VERIFY(!desktop::isMapped(id));
    // Called while ringer is out of view, so the loop below can check that SattOverst never takes
    // focus from typing.
    typeInto();

    // Brought into sight and into the band, then taken out of the band while it stays in sight.
    for (const qint16 on : {sattOverstPa, sattOverstAv}) {
        SattOverst(id, on);
        QTRY_VERIFY(desktop::isMapped(id));
        QTRY_COMPARE(desktop::hasState(id, "ABOVE"), on != 0);
        QVERIFY(desktop::isOnCurrentWorkspace(id));
        QVERIFY(!desktop::hasState(id, "HIDDEN"));
        // Sticky is checked only once the window is out of the band; while above, it is not
        // checked.
        if (!on)
            QVERIFY(!desktop::hasState(id, "STICKY"));
        QVERIFY(desktop::hasState(id, "SKIP_TASKBAR"));
        QTRY_COMPARE(desktop::position(id), placed); // openbox animates a restore
        // The window manager decides on focus asynchronously; give it time to get it wrong.
        QTest::qWait(300);
        QCOMPARE(desktop::focusedWindow(), typing->winId());
        QCOMPARE(QApplication::focusWidget(), field);
        // The text grows by one digit each round, for example "07", then "073", then "0733", which
        // proves every keystroke arrived.
        const QString typed = field->text();
        desktop::type(QStringLiteral("3"));
        QTRY_COMPARE(field->text(), typed + QLatin1Char('3'));
    }
}

void TestModule1::shouldKeepAboveStateAcrossHideAndShow()
{
    showWindow(ringer);
    const WId id = ringer->winId();
    QTRY_VERIFY(desktop::isMapped(id));
    // Starts with the value the test treats as not above, then above. Each state must survive a
    // hide and a show.
    for (const qint16 on : {sattOverstAv, sattOverstPa}) {
        SattOverst(id, on);
        QTRY_COMPARE(desktop::hasState(id, "ABOVE"), on != 0);
        ringer->hide();
        QTRY_VERIFY(!desktop::isMapped(id));
        showWindow(ringer);
        QTRY_VERIFY(desktop::isMapped(id));
        QTRY_COMPARE(desktop::hasState(id, "ABOVE"), on != 0);
    }
}

void TestModule1::shouldIgnoreUnknownHandle()
{
    // The offset handle is not ringer's, so nothing may happen: ringer was never shown and stays
    // hidden and without the stays-on-top flag.
    SattOverst(ringer->winId() + 0x10000, sattOverstPa);
    QVERIFY(!ringer->isVisible());
    QVERIFY(!ringer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

int main(int argc, char *argv[])
{
    if (!desktop::hasDisplay())
        return desktop::skipped;
    QApplication app(argc, argv);
    TestModule1 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_module1.moc"
