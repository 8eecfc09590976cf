// SPDX-License-Identifier: MIT
#include "platform/session/desktopwakealarm.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalBlocker>
#include <cstdio>

namespace {
// The helper's status when the system does not give it the capability; it has said why.
constexpr int refusedStatus = 77;
} // namespace

DesktopWakeAlarm::DesktopWakeAlarm()
{
    // What the helper says goes where Ringlo's own messages go.
    m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_helper, &QProcess::readyReadStandardOutput, this, [this] {
        while (m_helper.canReadLine()) {
            if (m_helper.readLine().trimmed() == "fired")
                Q_EMIT fired();
        }
    });
    connect(&m_helper, &QProcess::finished, this, &DesktopWakeAlarm::ended);
    connect(&m_helper, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || m_refused)
            return;
        m_refused = true;
        std::fprintf(stderr, "ringlo: a suspended PC will not be woken for the alarm: %s: %s\n",
                     qPrintable(m_helper.program()), qPrintable(m_helper.errorString()));
    });
}

DesktopWakeAlarm::~DesktopWakeAlarm()
{
    clear();
}

QString DesktopWakeAlarm::helperPath()
{
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(QStringLiteral(RINGLO_WAKE_HELPER_FROM_BINDIR));
}

void DesktopWakeAlarm::set(const QDateTime &moment)
{
    if (m_refused)
        return;
    if (m_helper.state() == QProcess::NotRunning)
        m_helper.start(helperPath(), {}, QIODevice::ReadWrite | QIODevice::Text);
    m_helper.write(QByteArray::number(moment.toSecsSinceEpoch()) + '\n');
}

void DesktopWakeAlarm::clear()
{
    if (m_helper.state() == QProcess::NotRunning)
        return;
    // Gone the moment the call returns: the kernel drops the timer with its only holder. A moment
    // that came just before belongs to the alarm cleared, and must not hold the lid for nothing.
    const QSignalBlocker quiet(this);
    m_helper.kill();
    m_helper.waitForFinished();
}

void DesktopWakeAlarm::ended(int exitCode, QProcess::ExitStatus status)
{
    if (status == QProcess::NormalExit && exitCode == refusedStatus)
        m_refused = true;
}
