// SPDX-License-Identifier: MIT
#pragma once

#include "platform/sound/tonepattern.h"

#include <vector>

struct pa_context;
struct pa_mainloop;
struct pa_stream;

// The ringing straight to the sound server that ALSA's default device leads to: PulseAudio, or
// PipeWire's PulseAudio front end. ALSA's plugins cannot say when a sound has left the server,
// so a tone closed through them lost what the server still held, and a stream kept open through
// them waited to prebuffer after each silence. Here one stream lasts the whole ringing, never
// prebuffers, and gets the tones and the silence between them as the server asks for them, and
// not a frame more: a server that hangs has nothing queued to play after the stop, nor a backlog
// that would make every tone after it late. libpulse is opened when a ringing first needs it, so
// an idle clock maps none of it. Used by the tone's worker thread alone; no call in it waits for
// the server.
class PulsePlayer
{
public:
    PulsePlayer() = default;
    ~PulsePlayer() { close(); }
    PulsePlayer(const PulsePlayer &) = delete;
    PulsePlayer &operator=(const PulsePlayer &) = delete;

    // Rings, connecting first when no stream is open, or keeps the ringing going; false when
    // libpulse is missing or the connection cannot even be started.
    bool start(int frequencyHz, int durationMs);
    // Takes the server's answers and writes what it asks for; false once the stream is closed,
    // which it is a while after the ringing stopped being kept going, or when the server fails or
    // goes away.
    bool feed();
    // Ends the sound at once: the server drops what the stream held when the connection closes.
    void close();

    bool isOpen() const { return m_context != nullptr; }
    // No server could be reached: the tone is ALSA's default device's to try.
    bool unreachable() const { return m_unreachable; }
    // Setting up takes a few round trips to the server, and the first tone waits for them all.
    bool settingUp() const { return isOpen() && !m_running; }

private:
    bool openStream();
    void write();

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_reached = false;     // the server answered this connection
    bool m_running = false;     // the stream is uncorked and being fed
    bool m_unreachable = false; // the last connection failed before the server answered
    TonePattern m_pattern;
    std::vector<qint16> m_chunk;
};
