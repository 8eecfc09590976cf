// SPDX-License-Identifier: MIT
#include "platform/session/buscalls.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

BusCalls &BusCalls::shared()
{
    static BusCalls calls;
    return calls;
}

BusCalls::BusCalls()
{
    // The application object must already exist when this runs: finish() is tied to its
    // aboutToQuit, so the exit waits for calls still under way.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &BusCalls::finish);
}

void BusCalls::call(const QDBusMessage &message, int timeoutMs,
                    std::function<void(const QDBusMessage &)> answered)
{
    call(QDBusConnection::sessionBus(), message, timeoutMs, std::move(answered));
}

void BusCalls::call(QDBusConnection bus, const QDBusMessage &message, int timeoutMs,
                    std::function<void(const QDBusMessage &)> answered)
{
    // Counted before the call goes out and uncounted only in the finished handler, so finish()
    // sees every call not yet answered.
    ++m_underWay;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, answered] {
        // deleteLater, not delete, because the watcher is the one emitting; its reply is read
        // below, before the event loop frees it.
        watcher->deleteLater();
        if (answered)
            answered(watcher->reply());
        // Settled is emitted only when the count returns to zero, and that ends finish()'s wait
        // early.
        if (--m_underWay == 0)
            Q_EMIT settled();
    });
}

void BusCalls::finish()
{
    // With nothing under way the exit does not wait at all.
    if (m_underWay == 0)
        return;
    QEventLoop loop;
    connect(this, &BusCalls::settled, &loop, &QEventLoop::quit);
    // Whichever comes first ends the wait, the last answer or exitWaitMs (500 ms); calls still
    // unanswered after that are left behind.
    QTimer::singleShot(exitWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}
