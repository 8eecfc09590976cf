// SPDX-License-Identifier: MIT
#include "platform/session/wakealarm.h"

namespace {
// Ignores each moment set and each clear, so callers need not check whether a wake alarm is
// installed.
class NoWakeAlarm final : public WakeAlarm
{
public:
    void set(const QDateTime & /*moment*/) override {}
    void clear() override {}
};
} // namespace

WakeAlarm &WakeAlarm::fallback()
{
    // One instance, made on first use.
    static NoWakeAlarm none;
    return none;
}
