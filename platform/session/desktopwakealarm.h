// SPDX-License-Identifier: MIT
#pragma once

#include "platform/session/wakealarm.h"

#include <QProcess>

// The wake alarm as a timer on the kernel's CLOCK_REALTIME_ALARM, kept by the small program
// ringlo-wake, which alone holds the capability that such a timer needs. It runs from the first
// moment set until the alarm is cleared or Ringlo ends, and it ends with Ringlo's end of its input
// or, if Ringlo is killed, with Ringlo.
class DesktopWakeAlarm final : public WakeAlarm
{
public:
    DesktopWakeAlarm();
    ~DesktopWakeAlarm() override;

    void set(const QDateTime &moment) override;
    void clear() override;

    // Where the helper is, from where the program is: the same in the build tree and installed.
    static QString helperPath();

private:
    void ended(int exitCode, QProcess::ExitStatus status);

    QProcess m_helper;
    bool m_refused = false; // said once; the helper is not tried again
};
