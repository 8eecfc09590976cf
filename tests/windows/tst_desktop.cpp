// SPDX-License-Identifier: MIT
// The two windows on a real X server and window manager, observed from outside.
#include "core/alarm.h"
#include "platform/desktopwarningbox.h"
#include "platform/x11/module1.h"
#include "tests/support/desktop.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/look.h"
#include "windows/program.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// Qt Test runs these slots in the order they are declared, all against one main window made in
// initTestCase. Each test therefore starts from what the one before it left behind. The test that
// closes the main window comes last.
class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void shouldShowSetAlarmWindowOffTaskbarWithoutOwnerAndMainWindowWithoutMaximise();
    void shouldOnlyHideSetAlarmWindowWhenWindowManagerClosesIt();
    void shouldKeepFocusInMainWindowWhenSetAlarmWindowIsKeptAbove();
    void shouldArmFromKeyboardAlone();
    void shouldGiveTimeFieldTheKeyboardBackAfterWarning();
    void shouldCloseBothWindowsWhenWindowManagerClosesMainWindow();

private:
    DesktopWarningBox warning;
    Form1 *main = nullptr;
};

void TestDesktop::initTestCase()
{
    // Installed before any window exists, so the warning in
    // shouldGiveTimeFieldTheKeyboardBackAfterWarning comes up as a real modal window that the test
    // can find through QApplication::activeModalWidget.
    WarningBox::install(&warning);
    main = new Form1;
    main->show();
    // The window manager must have mapped the window before its properties and focus are read.
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

void TestDesktop::cleanupTestCase()
{
    delete main;
    // Set back to 0, the value the closing test also requires, before the set-alarm window is
    // unloaded and the box removed.
    hindraStangning = 0;
    unloadForm2();
    WarningBox::install(nullptr);
}

void TestDesktop::shouldShowSetAlarmWindowOffTaskbarWithoutOwnerAndMainWindowWithoutMaximise()
{
    // Retried, because the window manager publishes what it allows only some time after it maps
    // the window.
    QTRY_VERIFY(desktop::allows(main->winId(), "CLOSE"));
    QVERIFY(!desktop::offersMaximise(main->winId()));
    main->mnuÄndraAlarm->trigger();
    const WId id = form2().winId();
    QTRY_VERIFY(desktop::isMapped(id));
    QTRY_VERIFY(desktop::hasState(id, "SKIP_TASKBAR"));
    // An empty value means the set-alarm window names no owner window to the manager.
    QCOMPARE(desktop::property(id, QStringLiteral("WM_TRANSIENT_FOR")), QString());
}

void TestDesktop::shouldOnlyHideSetAlarmWindowWhenWindowManagerClosesIt()
{
    main->mnuÄndraAlarm->trigger();
    Form2 *window = &form2();
    const WId id = window->winId();
    // Closed once it has settled as the active window, as a user would see it.
    QTRY_COMPARE(QApplication::activeWindow(), window);
    window->txtTid->setText(QStringLiteral("07:30"));
    window->txtMeddelande->setPlainText(QStringLiteral("Vakna!"));

    // The close request goes through the window manager, not through Qt, as a title-bar click
    // would.
    desktop::closeFromTitleBar(id);

    QTRY_VERIFY(!window->isVisible());
    QTRY_VERIFY(!desktop::isMapped(id));
    // Hidden, not destroyed: the same object still stands behind form2().
    QVERIFY(form2Exists());
    QCOMPARE(&form2(), window);
    main->mnuVisaAlarm->trigger();
    // The same native id is mapped again, and the typed time and message are still there.
    QTRY_VERIFY(desktop::isMapped(id));
    QCOMPARE(window->txtTid->text(), QStringLiteral("07:30"));
    QCOMPARE(window->txtMeddelande->toPlainText(), QStringLiteral("Vakna!"));
}

void TestDesktop::shouldKeepFocusInMainWindowWhenSetAlarmWindowIsKeptAbove()
{
    const WId id = form2().winId();
    form2().hide();
    QTRY_VERIFY(!desktop::isMapped(id));
    showWindow(main);
    QTRY_COMPARE(desktop::focusedWindow(), main->winId());
    // A real click in the main window, as a user would leave it before the alarm comes.
    const QPoint clock = main->lblKlocka->mapToGlobal(QPoint(5, 5));
    // xdotool moves the real pointer 5 pixels inside the clock label and clicks, so the click
    // passes through the X server.
    desktop::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QString::number(clock.x()),
                  QString::number(clock.y()), QStringLiteral("click"), QStringLiteral("1")});

    // Asks, by native id, for the hidden set-alarm window to be kept above. The checks below
    // require that this maps it while X focus stays on the main window.
    SattOverst(id, sattOverstPa);

    QTRY_VERIFY(desktop::isMapped(id));
    // A fixed wait rather than a retry: focus is already on the main window, so a retried check
    // would pass at once and miss a focus steal that comes late.
    QTest::qWait(300);
    QCOMPARE(desktop::focusedWindow(), main->winId());
    // Switched off again so that the later tests do not start with the window kept above.
    SattOverst(id, sattOverstAv);
}

void TestDesktop::shouldArmFromKeyboardAlone()
{
    Form2 *window = &form2();
    window->hide();
    window->txtMeddelande->clear();
    showWindow(main);
    QTRY_COMPARE(desktop::focusedWindow(), main->winId());

    // Alt reaches the menu bar, Down opens "Arkiv" on its first item, Return picks it.
    desktop::keys({QStringLiteral("alt")});
    desktop::keys({QStringLiteral("Down"), QStringLiteral("Return")});
    QTRY_VERIFY(desktop::isMapped(window->winId()));
    QTRY_COMPARE(desktop::focusedWindow(), window->winId());
    QTRY_COMPARE(QApplication::focusWidget(), window->txtTid);

    // Selects whatever the time field holds, so that the typed 07:30 replaces it.
    desktop::keys({QStringLiteral("ctrl+a")});
    desktop::type(QStringLiteral("07:30"));
    // Tab order runs from the time field to the message, then to Command1, as the check below
    // confirms.
    desktop::keys({QStringLiteral("Tab")});
    desktop::type(QStringLiteral("Vakna"));
    desktop::keys({QStringLiteral("Tab")});
    QTRY_COMPARE(QApplication::focusWidget(), window->Command1);
    QVERIFY(!alarm().isArmed());
    // Space presses the focused button.
    desktop::keys({QStringLiteral("space")});

    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(alarm().alarmTid(), QStringLiteral("07:30"));
    QCOMPARE(main->lblInstLarm->text(), QStringLiteral("07:30"));
    QCOMPARE(main->lblinfomed->text(), QStringLiteral("Vakna"));
    alarm().disarm();
}

void TestDesktop::shouldGiveTimeFieldTheKeyboardBackAfterWarning()
{
    main->mnuÄndraAlarm->trigger();
    Form2 *window = &form2();
    QTRY_COMPARE(desktop::focusedWindow(), window->winId());
    // "7:30" lacks its leading zero and is refused. Focus moves to Command1, so that its return to
    // the time field afterwards can only be the code's doing.
    window->txtTid->setText(QStringLiteral("7:30"));
    window->Command1->setFocus();

    // The box is modal: it is dismissed from inside its own event loop, as a user would.
    QString warned;
    // Started before the key is sent: while the modal box runs its own event loop, only events and
    // timers like this one keep the test going.
    QTimer dismiss;
    connect(&dismiss, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        // Waits until the box exists and also holds X focus, so that Return reaches the box and
        // not the set-alarm window.
        if (!box || desktop::focusedWindow() != box->winId())
            return;
        warned = box->windowTitle();
        dismiss.stop();
        desktop::keys({QStringLiteral("Return")});
    });
    dismiss.start(100);
    desktop::keys({QStringLiteral("space")});

    QTRY_COMPARE(warned, QStringLiteral("Fel"));
    QTRY_COMPARE(desktop::focusedWindow(), window->winId());
    QTRY_COMPARE(QApplication::focusWidget(), window->txtTid);
    QVERIFY(window->isVisible());
    QVERIFY(!alarm().isArmed());
}

void TestDesktop::shouldCloseBothWindowsWhenWindowManagerClosesMainWindow()
{
    main->mnuÄndraAlarm->trigger();
    QTRY_VERIFY(desktop::isMapped(form2().winId()));
    bool quitRequested = false;
    connect(qApp, &QCoreApplication::aboutToQuit, this, [&quitRequested] { quitRequested = true; });
    // Sent from inside the event loop that exec starts, since exec returns only once the
    // application quits.
    QTimer::singleShot(0, this, [this] { desktop::closeFromTitleBar(main->winId()); });
    QTimer::singleShot(10000, qApp, &QCoreApplication::quit); // a failure must not hang
    QElapsedTimer waited;
    waited.start();
    QApplication::exec();

    // Under 10 s shows that the quit came from the close and not from the fallback timer.
    QVERIFY(waited.elapsed() < 10000);
    QVERIFY(quitRequested);
    QVERIFY(!main->isVisible());
    QVERIFY(!form2Exists());
    QCOMPARE(hindraStangning, qint16(0));
}

int main(int argc, char *argv[])
{
    // With no X display nothing here can run, so desktop::skipped is returned as the exit code
    // instead.
    if (!desktop::hasDisplay())
        return desktop::skipped;
    QApplication app(argc, argv);
    look::apply(app);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
