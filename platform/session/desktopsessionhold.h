// SPDX-License-Identifier: MIT
#pragma once

#include "platform/session/sessionhold.h"

#include <QDBusUnixFileDescriptor>
#include <QString>
#include <QtGlobal>
#include <optional>

// The hold as a suspend inhibitor of the desktop session: GNOME's session manager, or where there
// is none the power managers of KDE Plasma and Xfce; the screen woken through the X server's idle
// time, which the desktops that blank or lock on X11 read; the lid as logind's block lock on
// handle-lid-switch, on the system bus, which GNOME leaves to logind and logind honours even where
// a suspend inhibitor of the session would not count for the lid. Every call is asynchronous.
class DesktopSessionHold final : public SessionHold
{
public:
    void hold(const QString &reason, quint32 window) override;
    void holdLid() override;
    void release() override;
    void wakeScreen() override;

private:
    enum class Service { Gnome, PowerManagement };
    struct Inhibitor
    {
        Service service;
        quint32 cookie;
    };

    void holdThroughPowerManagement(const QString &reason, quint64 request);
    // A cookie came for a request: kept if the request still stands, given back otherwise.
    void granted(quint64 request, Inhibitor inhibitor);
    static void uninhibit(Inhibitor inhibitor);

    quint64 m_request = 0; // counts the holds and releases asked for; only the latest stands
    std::optional<Inhibitor> m_held;
    QString m_reason;
    bool m_lidAsked = false;
    QDBusUnixFileDescriptor m_lid; // logind keeps the lock while this is open
};
