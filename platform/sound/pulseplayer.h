// SPDX-License-Identifier: MIT
#pragma once

#include "platform/sound/tonepattern.h"

#include <chrono>
#include <cstdint>
#include <pulse/volume.h>
#include <vector>

struct pa_context;
struct pa_mainloop;
struct pa_operation;
struct pa_sink_info;
struct pa_stream;

// The ringing straight to the sound server that ALSA's default device leads to: PulseAudio, or
// PipeWire's PulseAudio front end. ALSA's plugins cannot say when a sound has left the server,
// so a tone closed through them lost what the server still held, and a stream kept open through
// them waited to prebuffer after each silence. Here one stream lasts the whole ringing, never
// prebuffers, and gets the tones and the silence between them as the server asks for them, and
// not a frame more: a server that hangs has nothing queued to play after the stop, nor a backlog
// that would make every tone after it late. libpulse is opened when a ringing first needs it, so
// an idle clock maps none of it.
// An alarm is what someone away from the screen must hear, so while it rings the sink the stream
// plays on is unmuted and at least at half its normal volume, and at the stop it is put back as
// the user had it, unless the user changed it meanwhile.
// Used by the tone's worker thread alone; no call in it waits for the server, but for the putting
// back at the stop, which waits a moment at most.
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
    // The sink gets back the user's mute and volume first.
    void close();

    bool isOpen() const { return m_context != nullptr; }
    // No server could be reached: the tone is ALSA's default device's to try.
    bool unreachable() const { return m_unreachable; }
    // Setting up takes a few round trips to the server, and the first tone waits for them all.
    bool settingUp() const { return isOpen() && !m_running; }

private:
    // What the ringing does to the sink it plays on, from asking what it is to putting it back.
    enum class Sink { Unasked, Asked, Raised };

    bool openStream();
    void write();
    void askForSink();
    void putSinkBack();
    void await(pa_operation *operation, std::chrono::steady_clock::time_point until) const;
    static void raiseSink(pa_context *context, const pa_sink_info *info, int eol, void *player);
    static void lookAtSink(pa_context *context, const pa_sink_info *info, int eol, void *player);

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_reached = false;     // the server answered this connection
    bool m_running = false;     // the stream is uncorked and being fed
    bool m_unreachable = false; // the last connection failed before the server answered
    Sink m_sink = Sink::Unasked;
    std::uint32_t m_sinkIndex = 0;
    pa_cvolume m_userVolume{};
    bool m_userMuted = false;
    pa_cvolume m_ringingVolume{}; // what the ringing set; a sink not at it was changed by the user
    bool m_toPutBack = false;     // the ringing changed the sink, and nobody has since
    TonePattern m_pattern;
    std::vector<qint16> m_chunk;
};
