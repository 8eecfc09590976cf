// SPDX-License-Identifier: MIT
#pragma once

#include "platform/seam.h"

#include <QDateTime>
#include <QObject>

// The kernel's wake alarm for an armed alarm: a PC suspended to RAM resumes on its own at the
// moment, where the system lets Ringlo hold one. Holds nothing until the desktop's is installed.
class WakeAlarm : public QObject, public Seam<WakeAlarm>
{
    Q_OBJECT

public:
    // Wakes a suspended PC at the moment; replaces a moment already set.
    virtual void set(const QDateTime &moment) = 0;
    // Nothing wakes the PC for the alarm any more; does nothing when nothing is set.
    virtual void clear() = 0;

Q_SIGNALS:
    // The moment came: the PC may have just woken for it.
    void fired();

private:
    friend Seam<WakeAlarm>;
    static WakeAlarm &fallback();
};
