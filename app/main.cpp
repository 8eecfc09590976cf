// SPDX-License-Identifier: MIT
#include "platform/clock.h"
#include "platform/desktopwarningbox.h"
#include "platform/session/desktopnotification.h"
#include "platform/session/desktopsessionhold.h"
#include "platform/session/desktopwakealarm.h"
#include "platform/sound/alsatone.h"
#include "platform/x11/module1.h"
#include "windows/form1.h"
#include "windows/look.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char *argv[])
{
    preferX11();
    // Through MIT-SHM, Qt waits for the X server to finish reading the shared image before it
    // paints the same place again: a round trip, and two more thread wake-ups, at every clock tick.
    // The windows are small enough to send their pixels with the request instead.
    qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication::setApplicationVersion(QStringLiteral(RINGLO_VERSION));
    // Wayland compositors and desktop portals find the menu entry by this id; on X11 the desktop
    // goes by the window class, which the entry names in StartupWMClass.
    QApplication::setDesktopFileName(QStringLiteral(RINGLO_APP_ID));
    QApplication app(argc, argv);
    look::apply(app);

    int code = 0;
    {
        // All that Ringlo talks to besides the X server, which the windows reach themselves to keep
        // the ringing window above and off the taskbar. Made after the application object and
        // before the windows, which connect to the notice as they are made, and gone after them.
        // The bus calls still under way at the exit are waited for at aboutToQuit, a hanging sound
        // device for at most half a second in the tone's destructor.
        Clock systemClock;
        AlsaTone tone;                    // ALSA's "default" device, from a thread of its own
        DesktopNotification notification; // org.freedesktop.Notifications on the session bus
        DesktopSessionHold sessionHold;   // the session's suspend inhibitor, and the X idle time
        DesktopWakeAlarm wakeAlarm;       // the kernel's wake alarm, through its helper program
        DesktopWarningBox warningBox;
        Clock::install(&systemClock);
        Tone::install(&tone);
        Notification::install(&notification);
        SessionHold::install(&sessionHold);
        WakeAlarm::install(&wakeAlarm);
        WarningBox::install(&warningBox);

        Form1 form1;
        form1.show();
        code = app.exec();
    }
    // A worker left behind in a hung sound server may be inside libpulse, whose statics a normal
    // exit would destroy under it; the windows and services are gone, and nothing else needs one.
    if (AlsaTone::leftWorkerBehind())
        std::_Exit(code);
    return code;
}
