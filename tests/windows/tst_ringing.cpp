// SPDX-License-Identifier: MIT
// Arming, ringing and stopping through the two windows, with the clock, the tone and the warning
// box replaced so that every effect can be seen.
#include "core/alarm.h"
#include "platform/clock.h"
#include "platform/session/noticeicon.h"
#include "platform/session/sessionhold.h"
#include "platform/session/wakealarm.h"
#include "platform/sound/tone.h"
#include "platform/warningbox.h"
#include "platform/x11/module1.h"
#include "tests/support/recordingnotification.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/look.h"
#include "windows/program.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <optional>

namespace {

// Returns whatever the test last put in time; tickAt and the tests set it before the clock is
// read.
class FakeClock : public Clock
{
public:
    QDateTime now() const override { return time; }
    QDateTime time;
};

class FakeTone : public Tone
{
public:
    // Logs each tone as "play <Hz> <ms>", for example "play 900 500". It also snapshots the
    // set-alarm window's title, button text, message and visibility at that moment, and a later
    // play overwrites the snapshot.
    void play(int frequencyHz, int durationMs) override
    {
        log.append(QStringLiteral("play %1 %2").arg(frequencyHz).arg(durationMs));
        // What the user sees while the tone sounds.
        if (form2Exists()) {
            const Form2 &window = form2();
            seenWhilePlaying = {
                window.windowTitle(), window.Command1->text(), window.txtMeddelande->toPlainText(),
                window.isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden")};
        }
    }
    void stop() override { log.append(QStringLiteral("stop")); }
    QStringList log;
    QStringList seenWhilePlaying;
};

// Logs each request in call order. FakeWakeAlarm writes into the same list.
class FakeSessionHold : public SessionHold
{
public:
    void hold(const QString &reason, quint32 window) override
    {
        // For example, hold("Alarm inställt på 07:30", id) logs "hold Alarm inställt på 07:30 for
        // <id>".
        log.append(QStringLiteral("hold %1 for %2").arg(reason).arg(window));
    }
    void holdLid() override { log.append(QStringLiteral("lid")); }
    void release() override { log.append(QStringLiteral("release")); }
    void wakeScreen() override { log.append(QStringLiteral("wake")); }
    QStringList log;
};

QString alarmAt(const QDateTime &moment)
{
    // ISODate drops the milliseconds: 07:29:45 on 8 December 2026 reads "alarm at
    // 2026-12-08T07:29:45".
    return QStringLiteral("alarm at ") + moment.toString(Qt::ISODate);
}

QString alarmAt(const char *localTime)
{
    // Parsed, then formatted by the overload above, so that expected and logged entries are
    // written the same way.
    return alarmAt(QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODate));
}

// Writes into the session hold's log, so that one list shows what was asked of both, in order.
class FakeWakeAlarm : public WakeAlarm
{
public:
    // Holds a reference. The test binds it to session.log, which is declared before it, so the
    // list already exists when it is bound.
    explicit FakeWakeAlarm(QStringList &log) : log(log) {}
    void set(const QDateTime &moment) override { log.append(alarmAt(moment)); }
    void clear() override { log.append(QStringLiteral("alarm off")); }
    using WakeAlarm::fired;
    QStringList &log;
};

class FakeWarningBox : public WarningBox
{
public:
    void show(QWidget *over, const QString &text, const QString &title) override
    {
        // Recorded as "title|text", for example "Fel|Fyll i en korrekt tid".
        shown.append(title + QLatin1Char('|') + text);
        // Whether the window the box appears over was visible; each box overwrites it.
        overVisible = over && over->isVisible();
    }
    QStringList shown;
    bool overVisible = false;
};

// Records the set-alarm window's title and button at the moment it is shown.
class ShowWatcher : public QObject
{
public:
    using QObject::QObject;
    // The static_cast assumes the filter is installed only on a Form2. Returning false lets the
    // show still reach the window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            const auto *window = static_cast<Form2 *>(watched);
            seen.append(window->windowTitle() + QLatin1Char('|') + window->Command1->text());
        }
        return false;
    }
    QStringList seen;
};

} // namespace

// init and cleanup run around every test, so each test gets a new main window and freshly
// installed fakes. The fakes themselves live across tests, so init clears their logs.
class TestRinging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void shouldOnlyShowTimeWhileNothingIsArmed();
    void shouldArmValidTimeAndShowItInMainWindow();
    void shouldWarnAndArmNothingForTimeThatCannotCome_data();
    void shouldWarnAndArmNothingForTimeThatCannotCome();
    void shouldRingAtDueMomentInOrderAndAgainEveryTick();
    void shouldNotRingMorningAlarmArmedInEvening();
    void shouldMoveTheWakeAlarmWithTheZone();
    void shouldStopWhateverTheTimeFieldHolds();
    void shouldShowMessageLiterally();
    void shouldComeBackAtNextTickWhenClosedWhileRinging();
    void shouldHeedOnlyTheServerAboutItsOwnNotice_data();
    void shouldHeedOnlyTheServerAboutItsOwnNotice();
    void shouldShowTheBellInTheNoticeInstalledOrNot();

private:
    // The only source of ticks, since init stops the window's own timer: it sets the fake clock,
    // then calls the timer slot directly.
    void tickAt(const char *localTime);
    // Arms as a user would: opens the set-alarm window from the menu, fills both fields and clicks
    // Command1.
    void arm(const QString &time, const QString &message);

    FakeClock clock;
    FakeTone tone;
    FakeWarningBox warning;
    FakeSessionHold session;
    FakeWakeAlarm wakeAlarm{session.log};
    std::optional<RecordingNotification> notice; // anew for each test
    Form1 *main = nullptr;
};

void TestRinging::init()
{
    // Every fake is installed before Form1 is created.
    Clock::install(&clock);
    Tone::install(&tone);
    WarningBox::install(&warning);
    // emplace destroys the previous test's notice and installs a new one, so its list of sent
    // notices starts empty.
    Notification::install(&notice.emplace());
    SessionHold::install(&session);
    WakeAlarm::install(&wakeAlarm);
    // The wake alarm's entries go into session.log, so they are cleared with it.
    tone.log.clear();
    session.log.clear();
    warning.shown.clear();
    // The alarm is shared across tests and may still be armed from the last one.
    alarm().disarm();
    main = new Form1;
    main->TmrKlocka.stop(); // the test is the clock
    main->show();
}

void TestRinging::cleanup()
{
    main->close(); // its unload clears the guard and takes the set-alarm window with it
    delete main;
    // Checks that main's unload took the set-alarm window with it.
    QVERIFY(!form2Exists());
    Clock::install(nullptr);
    Tone::install(nullptr);
    WarningBox::install(nullptr);
    Notification::install(nullptr);
    SessionHold::install(nullptr);
    WakeAlarm::install(nullptr);
}

void TestRinging::tickAt(const char *localTime)
{
    // ISODateWithMs keeps the milliseconds. The tests tick 4 ms past a second, where the re-aimed
    // timer would.
    clock.time = QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODateWithMs);
    main->TmrKlocka_Timer();
}

void TestRinging::arm(const QString &time, const QString &message)
{
    main->mnuÄndraAlarm->trigger();
    form2().txtTid->setText(time);
    form2().txtMeddelande->setPlainText(message);
    QTest::mouseClick(form2().Command1, Qt::LeftButton);
}

void TestRinging::shouldOnlyShowTimeWhileNothingIsArmed()
{
    QCOMPARE(main->lblKlocka->text(), QString());
    tickAt("2026-12-08T07:05:09.004");
    QCOMPARE(main->lblKlocka->text(), QStringLiteral("07:05:09"));
    tickAt("2026-12-08T19:05:10.004");
    QCOMPARE(main->lblKlocka->text(), QStringLiteral("19:05:10"));
    // With nothing armed, a tick shows the time and does nothing else: no set-alarm window, no
    // tone, no session request.
    QVERIFY(!form2Exists());
    QVERIFY(tone.log.isEmpty());
    QVERIFY(session.log.isEmpty());
    // Re-aimed at just past the next second.
    QVERIFY(main->TmrKlocka.isActive());
    // From 19:05:10.004 the next second is 996 ms away, so the new interval must land near that,
    // with a few milliseconds of margin after the second.
    QVERIFY(main->TmrKlocka.interval() > 990 && main->TmrKlocka.interval() <= 1005);
    QCOMPARE(main->TmrKlocka.timerType(), Qt::PreciseTimer);
}

void TestRinging::shouldArmValidTimeAndShowItInMainWindow()
{
    // At 06:00, 07:30 falls later the same day.
    clock.time = QDateTime::fromString(QStringLiteral("2026-12-08T06:00:00"), Qt::ISODate);
    arm(QStringLiteral("07:30"), QStringLiteral("Vakna!"));

    QVERIFY(warning.shown.isEmpty());
    QCOMPARE(alarm().alarmTid(), QStringLiteral("07:30"));
    QCOMPARE(alarm().alarmMeddelande(), QStringLiteral("Vakna!"));
    QCOMPARE(main->lblInstLarm->text(), QStringLiteral("07:30"));
    QCOMPARE(main->lblinfomed->text(), QStringLiteral("Vakna!"));
    QVERIFY(!form2().isVisible());
    // Hidden, but still holding the time it armed.
    QCOMPARE(form2().txtTid->text(), QStringLiteral("07:30"));

    tickAt("2026-12-08T07:29:59.004");
    main->setWindowTitle(QStringLiteral("something else"));
    // The next tick while armed overwrites the title set in between.
    tickAt("2026-12-08T07:29:59.504");
    QCOMPARE(main->windowTitle(), QStringLiteral("Ringlo (PC)"));
    QVERIFY(tone.log.isEmpty());

    // Held for the main window and woken for ahead of the due moment from the arming, anew for a
    // new time, and let go at the exit.
    arm(QStringLiteral("08:15"), QStringLiteral("Vakna!"));
    const QString held =
        QStringLiteral("hold Alarm inställt på %1 for ") + QString::number(main->winId());
    main->close();
    // Each arming first sets the wake alarm 15 s ahead of the due moment (07:30 gives 07:29:45,
    // 08:15 gives 08:14:45). It then holds the session for the main window, with the time in the
    // reason. Closing releases the hold, then turns the wake alarm off.
    QCOMPARE(session.log,
             (QStringList{alarmAt("2026-12-08T07:29:45"), held.arg(QLatin1String("07:30")),
                          alarmAt("2026-12-08T08:14:45"), held.arg(QLatin1String("08:15")),
                          QStringLiteral("release"), QStringLiteral("alarm off")}));
}

void TestRinging::shouldWarnAndArmNothingForTimeThatCannotCome_data()
{
    // Each row is a time that cannot be armed: the field's placeholder text, nothing, an hour
    // without its leading zero, an hour out of range, and letters.
    QTest::addColumn<QString>("typed");
    QTest::newRow("placeholder") << "hh:mm";
    QTest::newRow("empty") << "";
    QTest::newRow("no leading zero") << "7:30";
    QTest::newRow("hour 25") << "25:00";
    QTest::newRow("letters") << "ab";
}

void TestRinging::shouldWarnAndArmNothingForTimeThatCannotCome()
{
    QFETCH(QString, typed);
    clock.time = QDateTime::fromString(QStringLiteral("2026-12-08T06:00:00"), Qt::ISODate);
    // A valid alarm is armed first, so that the refused one can be shown to leave it untouched.
    arm(QStringLiteral("07:30"), QStringLiteral("gammalt"));
    main->mnuÄndraAlarm->trigger();
    form2().txtTid->setText(typed);
    form2().txtMeddelande->setPlainText(QStringLiteral("nytt"));
    QTest::mouseClick(form2().Command1, Qt::LeftButton);

    // Exactly one warning, shown over a set-alarm window that is still visible.
    QCOMPARE(warning.shown, QStringList{QStringLiteral("Fel|Fyll i en korrekt tid")});
    QVERIFY(warning.overVisible);
    // The earlier alarm and the main window's labels keep 07:30 and gammalt.
    QCOMPARE(alarm().alarmTid(), QStringLiteral("07:30"));
    QCOMPARE(alarm().alarmMeddelande(), QStringLiteral("gammalt"));
    QCOMPARE(main->lblInstLarm->text(), QStringLiteral("07:30"));
    QCOMPARE(main->lblinfomed->text(), QStringLiteral("gammalt"));
    // The window stays open with what was typed, and the keyboard goes back to the time field.
    QVERIFY(form2().isVisible());
    QCOMPARE(form2().txtTid->text(), typed);
    QCOMPARE(form2().txtMeddelande->toPlainText(), QStringLiteral("nytt"));
    QCOMPARE(form2().focusWidget(), form2().txtTid);
}

void TestRinging::shouldRingAtDueMomentInOrderAndAgainEveryTick()
{
    // Armed two seconds before the due moment, inside the 15 s lead.
    clock.time = QDateTime::fromString(QStringLiteral("2026-12-08T07:29:58"), Qt::ISODate);
    arm(QStringLiteral("07:30"), QStringLiteral("Vakna!"));
    // Parented to the window, so it is deleted with it. It must be in place before the ring shows
    // the window.
    auto *watcher = new ShowWatcher(&form2());
    form2().installEventFilter(watcher);
    tickAt("2026-12-08T07:29:59.004");
    QVERIFY(tone.log.isEmpty());
    QVERIFY(!form2().isVisible());
    // Emits the wake alarm's signal, made public above, as when it goes off before the due moment.
    Q_EMIT wakeAlarm.fired();

    tickAt("2026-12-08T07:30:00.004");

    QCOMPARE(main->lblKlocka->text(), QStringLiteral("07:30:00"));
    // Shown on top with its new title while the button still offers to arm...
    QCOMPARE(watcher->seen, QStringList{QStringLiteral("Nu är det dags|Ställ in alarm")});
    QVERIFY(form2().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // ... and the tone sounds once the button and the message are in place.
    QCOMPARE(tone.log, QStringList{QStringLiteral("play 900 500")});
    QCOMPARE(tone.seenWhilePlaying,
             (QStringList{QStringLiteral("Nu är det dags"), QStringLiteral("Stoppa Alarm!"),
                          QStringLiteral("Vakna!"), QStringLiteral("visible")}));

    // Armed inside the lead: woken for at the due moment itself. The lid held from the wake
    // alarm's moment, and again, in case it never came, at the ring.
    QCOMPARE(session.log.first(), alarmAt("2026-12-08T07:30:00"));
    // mid(2) skips the wake alarm and the hold logged at arming.
    QCOMPARE(session.log.mid(2),
             (QStringList{QStringLiteral("lid"), QStringLiteral("wake"), QStringLiteral("lid")}));

    // Typed while ringing, to show that the next tick puts the alarm's message back.
    form2().txtMeddelande->setPlainText(QStringLiteral("skrivet under ringningen"));
    tickAt("2026-12-08T07:30:01.004");
    QCOMPARE(tone.log.size(), 2);
    // The second ring plays again but asks nothing more of the session: still five entries.
    QCOMPARE(session.log.size(), 5);
    QCOMPARE(form2().txtMeddelande->toPlainText(), QStringLiteral("Vakna!"));
    QCOMPARE(form2().Command1->text(), QStringLiteral("Stoppa Alarm!"));

    // A clock stepped back before the due moment does not silence it.
    tickAt("2026-12-08T07:10:00.004");
    // A third tone.
    QCOMPARE(tone.log.size(), 3);
}

void TestRinging::shouldNotRingMorningAlarmArmedInEvening()
{
    clock.time = QDateTime::fromString(QStringLiteral("2026-12-08T22:00:00"), Qt::ISODate);
    // At 22:00, 07:30 is already past, so the alarm is due the next morning, not at once.
    arm(QStringLiteral("07:30"), QStringLiteral("morgon"));
    tickAt("2026-12-08T22:00:01.004");
    tickAt("2026-12-08T23:59:59.004");
    tickAt("2026-12-09T07:29:59.004");
    // Ticks before midnight, and on the next day before 07:30, do not ring it, and the button
    // still offers to arm.
    QVERIFY(tone.log.isEmpty());
    QCOMPARE(form2().Command1->text(), QStringLiteral("Ställ in alarm"));
    tickAt("2026-12-09T07:30:00.004");
    QCOMPARE(tone.log, QStringList{QStringLiteral("play 900 500")});
}

// Armed 07:30 in Stockholm; the zone becomes London, whose clock reads 07:30 an hour later.
void TestRinging::shouldMoveTheWakeAlarmWithTheZone()
{
    const QTimeZone london("Europe/London");
    clock.time = QDateTime(QDate(2026, 12, 8), QTime(22, 0), QTimeZone("Europe/Stockholm"));
    arm(QStringLiteral("07:30"), QStringLiteral("morgon"));
    // Moved one second and put into London's zone. The timer slot is called directly because
    // tickAt parses a time without a zone.
    clock.time = clock.time.addSecs(1).toTimeZone(london);
    main->TmrKlocka_Timer();
    // The wake alarm is set again for 07:29:45 London time, 15 s ahead of 07:30 there.
    QCOMPARE(session.log.last(), alarmAt(QDateTime(QDate(2026, 12, 9), QTime(7, 29, 45), london)));
}

void TestRinging::shouldStopWhateverTheTimeFieldHolds()
{
    clock.time = QDateTime::fromString(QStringLiteral("2026-12-08T07:29:00"), Qt::ISODate);
    arm(QStringLiteral("07:30"), QStringLiteral("Vakna!"));
    tickAt("2026-12-08T07:30:00.004");
    // Cleared, so the stop is shown to ignore what the time field holds.
    form2().txtTid->clear();

    QTest::mouseClick(form2().Command1, Qt::LeftButton);

    QVERIFY(warning.shown.isEmpty());
    QCOMPARE(tone.log, (QStringList{QStringLiteral("play 900 500"), QStringLiteral("stop")}));
    // Only the tail is compared: a lid request, then the release, then the wake alarm turned off.
    QCOMPARE(session.log.mid(3), (QStringList{QStringLiteral("lid"), QStringLiteral("release"),
                                              QStringLiteral("alarm off")}));
    // The stop disarms, clears the alarm's message and the armed-time label, and puts back the
    // button text, the stay-on-top flag and the visibility.
    QVERIFY(!alarm().isArmed());
    QVERIFY(alarm().alarmMeddelande().isEmpty());
    QCOMPARE(form2().Command1->text(), QStringLiteral("Ställ in alarm"));
    QVERIFY(!form2().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!form2().isVisible());
    QCOMPARE(main->lblInstLarm->text(), QString());
    // What the stop leaves alone.
    QCOMPARE(form2().windowTitle(), QStringLiteral("Nu är det dags"));
    QCOMPARE(main->lblinfomed->text(), QStringLiteral("Vakna!"));
    QCOMPARE(form2().txtMeddelande->toPlainText(), QStringLiteral("Vakna!"));

    tickAt("2026-12-08T07:30:01.004");
    tickAt("2026-12-09T07:30:00.004");
    // Neither the next second nor 07:30 on the next day rings again: the log still holds only the
    // one play and the stop.
    QCOMPARE(tone.log.size(), 2);
    QVERIFY(!form2().isVisible());
}

void TestRinging::shouldShowMessageLiterally()
{
    // Markup, an image tag, an entity and a line break, then 10000 'x', all of which must come
    // through as plain characters.
    const QString message =
        QStringLiteral("<b>fet</b> <img src=\"x.png\">\nrad två &amp; ") + QString(10000, u'x');
    clock.time = QDateTime::fromString(QStringLiteral("2026-12-08T07:29:00"), Qt::ISODate);
    arm(QStringLiteral("07:30"), message);
    QCOMPARE(main->lblinfomed->text(), message);
    // Plain text format, so the label never reads the markup as rich text.
    QCOMPARE(main->lblinfomed->textFormat(), Qt::PlainText);
    tickAt("2026-12-08T07:30:00.004");
    QCOMPARE(form2().txtMeddelande->toPlainText(), message);
    main->grab(); // paints the long text without trouble
    form2().grab();
}

void TestRinging::shouldComeBackAtNextTickWhenClosedWhileRinging()
{
    clock.time = QDateTime::fromString(QStringLiteral("2026-12-08T07:29:00"), Qt::ISODate);
    arm(QStringLiteral("07:30"), QStringLiteral("Vakna!"));
    tickAt("2026-12-08T07:30:00.004");
    // close returns false: the window refuses to close while ringing, yet it is hidden.
    QVERIFY(!form2().close());
    QVERIFY(!form2().isVisible());
    tickAt("2026-12-08T07:30:01.004");
    // The next tick shows it again, kept on top.
    QVERIFY(form2().isVisible());
    QVERIFY(form2().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestRinging::shouldHeedOnlyTheServerAboutItsOwnNotice_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QString>("heard"); // actions, or "closed" and the reason
    QTest::addColumn<bool>("stops");
    QTest::addColumn<int>("sentAgain");

    // Notice 7 from ":1.7" is the one the test marks as shown, and only a "stop" action from that
    // sender for that id stops the alarm. Closed with reason 1 or 3, the notice is sent again at
    // the next tick; reason 2, or a close after the default action, sends nothing more.
    QTest::newRow("stop from the server") << ":1.7" << 7u << "stop" << true << 0;
    QTest::newRow("stop from another sender") << ":1.9" << 7u << "stop" << false << 0;
    QTest::newRow("stop for another notice") << ":1.7" << 8u << "stop" << false << 0;
    QTest::newRow("dismissed by the user") << ":1.7" << 7u << "closed 2" << false << 0;
    QTest::newRow("expired") << ":1.7" << 7u << "closed 1" << false << 1;
    QTest::newRow("closed by the server") << ":1.7" << 7u << "closed 3" << false << 1;
    QTest::newRow("opened, then closed") << ":1.7" << 7u << "default, closed 3" << false << 0;
}

void TestRinging::shouldHeedOnlyTheServerAboutItsOwnNotice()
{
    QFETCH(QString, sender);
    QFETCH(quint32, id);
    QFETCH(QString, heard);
    QFETCH(bool, stops);
    QFETCH(int, sentAgain);
    clock.time = QDateTime::fromString(QStringLiteral("2026-12-08T07:29:00"), Qt::ISODate);
    arm(QStringLiteral("07:30"), QStringLiteral("Vakna!"));
    tickAt("2026-12-08T07:30:00.004");
    // Marks notice 7 from ":1.7" as the one shown for this ring.
    notice->shown(QStringLiteral(":1.7"), 7);
    // Each entry in heard becomes a signal from the row's sender and id. "closed N" passes its
    // last digit as the reason; anything else is passed as an action key.
    for (const QString &signal : heard.split(QLatin1String(", "))) {
        if (signal.startsWith(QLatin1String("closed")))
            notice->closed(sender, id, signal.back().digitValue());
        else
            notice->actionInvoked(sender, id, signal);
    }

    QCOMPARE(alarm().isArmed(), !stops);
    tickAt("2026-12-08T07:30:01.004");
    // One notice from the first ring, plus one more if this tick sent it again.
    QCOMPARE(notice->sent.size(), 1 + sentAgain);
}

void TestRinging::shouldShowTheBellInTheNoticeInstalledOrNot()
{
    // Temporary data folders, so that no icon installed on the real system is found.
    const QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    const QString id = QStringLiteral("se.ringlo.Ringlo");
    // With no installed icon, the notice carries the window icon's pixels instead of a name.
    const NoticeIcon fromBuildTree = NoticeIcon::of(id, QApplication::windowIcon());
    QCOMPARE(fromBuildTree.appIcon, QString()); // no broken image, and no entry that is not there
    QCOMPARE(fromBuildTree.hints.keys(), QStringList{QStringLiteral("image-data")});
    const auto bell =
        fromBuildTree.hints.value(QStringLiteral("image-data")).value<NoticeIcon::Pixels>();
    // RGBA with 8 bits per channel.
    QVERIFY(bell.hasAlpha && bell.channels == 4 && bell.bitsPerSample == 8);
    // Compared as drawn: Qt's pixmaps round the colour of a translucent pixel.
    const auto drawn = QImage::Format_ARGB32_Premultiplied;
    // The raw pixels are read back as an RGBA8888 image, using the notice's row stride, and
    // compared with the bundled icon.
    QCOMPARE(QImage(reinterpret_cast<const uchar *>(bell.data.constData()), bell.width, bell.height,
                    bell.rowStride, QImage::Format_RGBA8888)
                 .convertToFormat(drawn),
             QImage(QStringLiteral(":/icons/ringlo-32.png")).convertToFormat(drawn));

    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("icons/hicolor/scalable/apps")));
    // An empty file at the themed icon path is enough. It is closed when the temporary QFile is
    // destroyed at the end of the statement.
    QVERIFY(QFile(data.filePath(QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(id)))
                .open(QIODevice::WriteOnly));
    const NoticeIcon installed = NoticeIcon::of(id, QApplication::windowIcon());
    // Once the icon is installed, the notice names it by id and sends no pixels.
    QCOMPARE(installed.appIcon, id);
    QVERIFY(installed.hints.isEmpty());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::apply(app);
    TestRinging test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ringing.moc"
