// SPDX-License-Identifier: MIT
#include "platform/sound/tone.h"

namespace {
class Silence final : public Tone
{
public:
    void play(int /*frequencyHz*/, int /*durationMs*/) override {}
    void stop() override {}
};
} // namespace

// A function-local static, built on first use; every caller gets the same silent instance.
Tone &Tone::fallback()
{
    static Silence silence;
    return silence;
}
