// SPDX-License-Identifier: MIT
#include "platform/sound/tonepattern.h"

#include "platform/sound/tonewave.h"

#include <algorithm>

namespace {
constexpr qint64 kSecond = tonewave::rate;
// More than the second between two calls of ring(), with room for one that comes late.
constexpr qint64 kKeepGoing = kSecond * 3 / 2;
// The silence after a ringing before it is over, so that a call a little late rings on.
constexpr qint64 kIdle = 2 * kSecond;
} // namespace

void TonePattern::ring(int frequencyHz, int durationMs)
{
    m_asked = {frequencyHz, std::clamp<qint64>(durationMs * tonewave::framesPerMs, 0, kSecond)};
    m_ringUntil = m_position + kKeepGoing;
}

TonePattern::Stretch TonePattern::take(qint64 count)
{
    const qint64 inSecond = m_position % kSecond;
    if (inSecond == 0)
        m_sounding = m_position < m_ringUntil ? m_asked : Tone{};
    const bool tone = inSecond < m_sounding.frames;
    const Stretch stretch{std::min(count, (tone ? m_sounding.frames : kSecond) - inSecond),
                          tone ? inSecond : -1};
    m_position += stretch.frames;
    return stretch;
}

void TonePattern::fill(std::vector<qint16> &samples, qint64 count)
{
    const std::size_t first = samples.size();
    samples.resize(first + std::size_t(count));
    for (auto at = samples.begin() + qsizetype(first); at != samples.end();) {
        const Stretch stretch = take(samples.end() - at);
        const std::span<qint16> part(at, std::size_t(stretch.frames));
        if (stretch.toneFrame < 0)
            std::fill(part.begin(), part.end(), 0);
        else
            tonewave::synthesize(part, m_sounding.frequencyHz, m_sounding.frames,
                                 stretch.toneFrame);
        at += stretch.frames;
    }
}

bool TonePattern::over() const
{
    return m_position >= m_ringUntil + kIdle;
}
