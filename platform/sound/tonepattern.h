// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>
#include <vector>

// A ringing's tones laid out on the frames of the stream that plays them: a tone at the start of
// every second of them, for as long as the ringing is kept going. Those frames go at the sound
// card's own clock, so the tones keep their length and their second apart however long it rings
// and however far that clock strays from the computer's. A tone placed by the computer's clock
// drifts against the card's: ahead of it the lead runs out, and the tones land on sound that has
// already played.
class TonePattern
{
public:
    // A stretch of the stream that is all tone or all silence.
    struct Stretch
    {
        qint64 frames = 0;
        qint64 toneFrame = -1; // where in its tone the stretch begins; -1 for silence
    };

    // Rings, or keeps ringing: every tone that starts in the next second and a half of the stream
    // sounds whole. Called once a second, that keeps the tones coming even when the card's clock is
    // fast, or a call comes late. A tone already begun goes on as it began.
    void ring(int frequencyHz, int durationMs);
    // The next stretch, of at most `count` frames.
    Stretch take(qint64 count);
    // Appends the next `count` frames' samples.
    void fill(std::vector<qint16> &samples, qint64 count);
    // The ringing stopped being kept going a while ago: nothing but silence will follow.
    bool over() const;

private:
    struct Tone
    {
        int frequencyHz = 0;
        qint64 frames = 0;
    };

    Tone m_asked;    // what the latest ring() asked for
    Tone m_sounding; // this second's, fixed at its start
    qint64 m_position = 0;
    qint64 m_ringUntil = 0; // tones that start before this frame sound
};
