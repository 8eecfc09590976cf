// SPDX-License-Identifier: MIT
#include "platform/session/sessionhold.h"

namespace {
// Every call does nothing, so callers can hold, release and wake the screen without checking
// whether the desktop session's hold is installed.
class NoHold final : public SessionHold
{
public:
    void hold(const QString & /*reason*/, quint32 /*window*/) override {}
    void holdLid() override {}
    void release() override {}
    void wakeScreen() override {}
};
} // namespace

SessionHold &SessionHold::fallback()
{
    // Built on first use and shared by every caller.
    static NoHold none;
    return none;
}
