// SPDX-License-Identifier: MIT
#include "platform/session/notification.h"

namespace {
// The reason NotificationClosed gives for a notice that the user dismissed.
constexpr quint32 dismissedByUser = 2;
} // namespace

void Notification::ring(const Texts &texts)
{
    // Only Idle sends. A tick in Sending, Dropped, Shown or Finished does nothing, so the server
    // is asked at most once while a notice is pending or shown.
    if (m_state != State::Idle)
        return;
    m_state = State::Sending;
    send(texts);
}

void Notification::withdraw()
{
    // No id has come yet, so nothing can be closed now; Dropped makes shown() close the notice as
    // soon as its id arrives.
    if (m_state == State::Sending || m_state == State::Dropped) {
        m_state = State::Dropped;
        return;
    }
    if (m_state == State::Shown)
        sendClose(m_id);
    // Finished also returns to Idle here, and m_opened is cleared, so the next alarm sends afresh.
    m_state = State::Idle;
    m_opened = false;
}

void Notification::shown(const QString &sender, quint32 id)
{
    if (m_state == State::Dropped) {
        // The alarm ended before the answer, so the late notice is closed at once by the id just
        // received.
        sendClose(id);
        m_state = State::Idle;
    } else if (m_state == State::Sending) {
        m_state = State::Shown;
        m_server = sender;
        m_id = id;
    }
}

void Notification::failed()
{
    // The alarm rings on as it would without a notification service: no new try every second.
    if (m_state == State::Sending)
        m_state = State::Finished;
    else if (m_state == State::Dropped)
        m_state = State::Idle;
}

void Notification::actionInvoked(const QString &sender, quint32 id, const QString &action)
{
    if (!isOurs(sender, id))
        return;
    if (action == stopAction)
        Q_EMIT stopChosen();
    else if (action == openAction) {
        m_opened = true;
        Q_EMIT opened();
    }
}

void Notification::closed(const QString &sender, quint32 id, quint32 reason)
{
    // Reason 2 (dismissedByUser), or any reason once the window was opened, gives Finished; any
    // other reason gives Idle, so the next ring sends again.
    if (isOurs(sender, id))
        m_state = reason == dismissedByUser || m_opened ? State::Finished : State::Idle;
}

void Notification::serverGone(const QString &server)
{
    if (m_state == State::Shown && server == m_server)
        m_state = m_opened ? State::Finished : State::Idle;
}

bool Notification::isOurs(const QString &sender, quint32 id) const
{
    // Sender and id must both match and a notice must be Shown, so signals from other bus peers,
    // or about older notices, are ignored.
    return m_state == State::Shown && sender == m_server && id == m_id;
}

namespace {
class NoNotification final : public Notification
{
protected:
    // Failing at once takes ring() from Sending straight to Finished.
    void send(const Texts & /*texts*/) override { failed(); }
    void sendClose(quint32 /*id*/) override {}
};
} // namespace

Notification &Notification::fallback()
{
    static NoNotification none;
    return none;
}
