// SPDX-License-Identifier: MIT
#pragma once

#include "platform/session/notification.h"

#include <QDBusMessage>

// The notice through org.freedesktop.Notifications on the session bus, which Qt's own platform
// integration has already connected to. Every call is asynchronous and every answer comes back
// through the event loop, so a server or bus that hangs holds up nothing.
class DesktopNotification final : public Notification
{
    Q_OBJECT

public:
protected:
    void send(const Texts &texts) override;
    void sendClose(quint32 id) override;

private Q_SLOTS:
    void onServerSignal(const QDBusMessage &signal);

private:
    void listen();
    void notify(const Texts &texts, const QStringList &capabilities);

    bool m_listening = false;
    // The unique name of the server that owns the service now: the sender of its signals. Qt 6.8
    // leaves the sender out of a reply, so the server that answers a notice is known by this.
    QString m_owner;
};
