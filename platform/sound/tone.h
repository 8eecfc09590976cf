// SPDX-License-Identifier: MIT
#pragma once

#include "platform/seam.h"

// The alarm tone. Playing never blocks the caller: the window must keep answering while it sounds.
// Silent until the sound device's is installed.
class Tone : public Seam<Tone>
{
public:
    virtual ~Tone() = default;

    // Sounds a sine tone of the given frequency and length. Through a sound server, calls a second
    // apart ring on: each tone a second of the server's own clock after the one before, the one
    // sounding left to play out. Elsewhere each call starts a tone, cutting off one still sounding.
    virtual void play(int frequencyHz, int durationMs) = 0;
    // Silences a tone in progress at once; does nothing when none sounds.
    virtual void stop() = 0;

private:
    friend Seam<Tone>;
    static Tone &fallback();
};
