// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>
#include <span>

// The alarm tone's samples: 16-bit mono, the same whichever way they reach the speakers.
namespace tonewave {

constexpr unsigned rate = 48000;
constexpr qint64 framesPerMs = rate / 1000;

// Fills `samples` with the frames from `first` on of a tone `total` frames long.
void synthesize(std::span<qint16> samples, int frequencyHz, qint64 total, qint64 first);

} // namespace tonewave
