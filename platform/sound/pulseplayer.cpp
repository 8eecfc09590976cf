// SPDX-License-Identifier: MIT
#include "platform/sound/pulseplayer.h"

#include "platform/sound/tonewave.h"

#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <pulse/pulseaudio.h>

namespace {

// The calls made into libpulse, looked up when a ringing first needs them.
// clang-format off
#define RINGLO_PULSE_CALLS(call) \
    call(pa_mainloop_new) call(pa_mainloop_get_api) call(pa_mainloop_iterate) \
    call(pa_mainloop_free) call(pa_context_new) call(pa_context_connect) \
    call(pa_context_get_state) call(pa_context_disconnect) call(pa_context_unref) \
    call(pa_stream_new) call(pa_stream_connect_playback) call(pa_stream_get_state) \
    call(pa_stream_writable_size) call(pa_stream_write) call(pa_stream_cork) \
    call(pa_stream_flush) call(pa_stream_unref) call(pa_operation_unref) \
    call(pa_operation_get_state) call(pa_mainloop_prepare) call(pa_mainloop_poll) \
    call(pa_mainloop_dispatch) call(pa_stream_get_device_index) \
    call(pa_context_get_sink_info_by_index) call(pa_context_set_sink_volume_by_index) \
    call(pa_context_set_sink_mute_by_index) call(pa_stream_get_index) \
    call(pa_context_set_sink_input_volume) call(pa_context_set_sink_input_mute)
// clang-format on

struct Pulse
{
#define RINGLO_DECLARE(name) decltype(&::name) name = nullptr;
    RINGLO_PULSE_CALLS(RINGLO_DECLARE)
#undef RINGLO_DECLARE
};

// Null where the library or one of its calls is missing. Never closed: a process that opened it
// once may well ring again.
const Pulse *pulse()
{
    static const Pulse *const loaded = []() -> const Pulse * {
        void *library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static Pulse calls;
        bool complete = true;
#define RINGLO_BIND(name)                                                                          \
    calls.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                       \
    complete = complete && calls.name;
        RINGLO_PULSE_CALLS(RINGLO_BIND)
#undef RINGLO_BIND
        return complete ? &calls : nullptr;
    }();
    return loaded;
}

constexpr pa_sample_spec kSpec{PA_SAMPLE_S16LE, tonewave::rate, 1};
constexpr std::size_t kBytesPerMs = tonewave::framesPerMs * sizeof(qint16);
// The one latency asked of every server: how much sound it keeps queued, its own buffers
// included, and how little it asks for at a time. PulseAudio lowers the sink's latency to
// (106 - 2 * 10) / 2 = 43 ms for it, and a card's sink takes back what it had rendered ahead
// further than that. PipeWire's front end sets the stream node's latency to 2064/48000; PipeWire
// runs its whole graph at the shortest latency a node asks for, rounded down to a power of two,
// and asking for less than 2048 frames cut a graph running at 2048 down to 512, where an
// unprivileged PipeWire missed a cycle now and then, a hole in the tone.
constexpr std::uint32_t kLatencyBytes = 106 * kBytesPerMs;
constexpr std::uint32_t kRequestBytes = 10 * kBytesPerMs;
// PipeWire's front end asks for less than a graph cycle when a stream starts, and the first cycle
// takes a whole one, up to 8192 frames (171 ms): fed only what was asked, the first tone had a
// hole where that cycle ran past it.
constexpr qint64 kStartFrames = 200 * tonewave::framesPerMs;
// Silence before the stream's first tone: without it, PulseAudio's sink, fitting the new stream
// into what it had rendered ahead, played that tone up to 9 ms short.
constexpr qint64 kLeadInFrames = 30 * tonewave::framesPerMs;
// No server asks for more than this at once; should one, a frozen process is not made to make up
// the whole time it was frozen in one go.
constexpr std::size_t kMostBytes = 1000 * kBytesPerMs;

// The least the sink plays a ringing at: half its normal volume in the server's own scale (-18 dB
// on PulseAudio's), loud enough to be heard across a room, not so loud that it startles.
constexpr pa_volume_t kFloor = PA_VOLUME_NORM / 2;
// PipeWire's front end keeps volumes as floats on a scale of its own and converts them back for
// each answer, so a volume set may come back a unit or two off; a user's change in a mixer is a
// percent or more.
constexpr pa_volume_t kSameVolume = PA_VOLUME_NORM / 200;
// How long the stop, or the program's exit, lets the sink be put back, well within the half a
// second the exit waits for the tone's worker.
constexpr auto kPutBackTime = std::chrono::milliseconds(300);

bool alike(const pa_cvolume &a, const pa_cvolume &b)
{
    if (a.channels != b.channels)
        return false;
    for (unsigned i = 0; i < a.channels; ++i)
        if (std::max(a.values[i], b.values[i]) - std::min(a.values[i], b.values[i]) > kSameVolume)
            return false;
    return true;
}

void release(pa_operation *operation)
{
    if (operation)
        pulse()->pa_operation_unref(operation);
}

} // namespace

bool PulsePlayer::start(int frequencyHz, int durationMs)
{
    if (frequencyHz <= 0 || durationMs <= 0) {
        close();
        return false;
    }
    if (!isOpen()) {
        const Pulse *pa = pulse();
        m_unreachable = true;
        m_reached = false;
        if (!pa)
            return false;
        m_loop = pa->pa_mainloop_new();
        m_context =
            m_loop ? pa->pa_context_new(pa->pa_mainloop_get_api(m_loop), "Ringlo") : nullptr;
        // Never start a server of its own: the desktop's is the one the user hears.
        if (!m_context ||
            pa->pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            close();
            return false;
        }
        m_unreachable = false;
    }
    m_pattern.ring(frequencyHz, durationMs);
    return true;
}

bool PulsePlayer::openStream()
{
    const Pulse *pa = pulse();
    m_stream = pa->pa_stream_new(m_context, "Alarm", &kSpec, nullptr);
    if (!m_stream)
        return false;
    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = kLatencyBytes;
    // Prebuffering is what made a stream that had run dry wait for most of a second.
    attributes.prebuf = 0;
    attributes.minreq = kRequestBytes;
    attributes.fragsize = std::uint32_t(-1);
    // Corked until the first tone is written, so that the server does not count the frames it
    // would play before as played, and skip the start of the tone.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    return pa->pa_stream_connect_playback(m_stream, nullptr, &attributes, flags, nullptr,
                                          nullptr) == 0;
}

bool PulsePlayer::feed()
{
    if (!isOpen())
        return false;
    const Pulse *pa = pulse();
    // Takes what the server has sent, without waiting for more.
    for (int i = 0; i < 100 && pa->pa_mainloop_iterate(m_loop, 0, nullptr) > 0; ++i) {
    }
    const pa_context_state_t state = pa->pa_context_get_state(m_context);
    if (!PA_CONTEXT_IS_GOOD(state)) {
        m_unreachable = !m_reached;
        close();
        return false;
    }
    if (state == PA_CONTEXT_READY) {
        m_reached = true;
        if ((!m_stream && !openStream()) || !PA_STREAM_IS_GOOD(pa->pa_stream_get_state(m_stream))) {
            close();
            return false;
        }
        if (pa->pa_stream_get_state(m_stream) == PA_STREAM_READY && m_sink == Sink::Unasked)
            askForSink();
        // The first tone waits for the sink to be raised: the server takes the requests in order.
        if (pa->pa_stream_get_state(m_stream) == PA_STREAM_READY && m_sink != Sink::Asked) {
            write();
            // Sends what was written now rather than at the next turn.
            pa->pa_mainloop_iterate(m_loop, 0, nullptr);
        }
    }
    // A server that hangs is left to the stop, which no longer waits for it.
    if (m_pattern.over()) {
        close();
        return false;
    }
    return true;
}

void PulsePlayer::write()
{
    const Pulse *pa = pulse();
    const std::size_t asked = pa->pa_stream_writable_size(m_stream);
    if (asked == std::size_t(-1) || asked < sizeof(qint16))
        return;
    const qint64 frames = qint64(std::min(asked, kMostBytes) / sizeof(qint16));
    m_chunk.assign(m_running ? 0 : std::size_t(kLeadInFrames), 0);
    m_pattern.fill(m_chunk, m_running ? frames : std::max(frames, kStartFrames));
    if (pa->pa_stream_write(m_stream, m_chunk.data(), m_chunk.size() * sizeof(qint16), nullptr, 0,
                            PA_SEEK_RELATIVE) == 0 &&
        !m_running) {
        pa->pa_operation_unref(pa->pa_stream_cork(m_stream, 0, nullptr, nullptr));
        m_running = true;
    }
}

void PulsePlayer::askForSink()
{
    const Pulse *pa = pulse();
    // The stream at its full volume and unmuted, whatever the server remembers from a mixer that
    // once turned the alarm down. Set once it is there rather than when it is made: PipeWire's
    // session manager puts a remembered volume over the one a stream is made with.
    const std::uint32_t stream = pa->pa_stream_get_index(m_stream);
    pa_cvolume full{};
    full.channels = kSpec.channels;
    full.values[0] = PA_VOLUME_NORM;
    release(pa->pa_context_set_sink_input_volume(m_context, stream, &full, nullptr, nullptr));
    release(pa->pa_context_set_sink_input_mute(m_context, stream, 0, nullptr, nullptr));
    m_sinkIndex = pa->pa_stream_get_device_index(m_stream);
    pa_operation *asking =
        m_sinkIndex == PA_INVALID_INDEX
            ? nullptr
            : pa->pa_context_get_sink_info_by_index(m_context, m_sinkIndex, raiseSink, this);
    m_sink = asking ? Sink::Asked : Sink::Raised;
    m_toPutBack = false;
    release(asking);
}

void PulsePlayer::raiseSink(pa_context *context, const pa_sink_info *info, int eol, void *player)
{
    auto *self = static_cast<PulsePlayer *>(player);
    if (self->m_sink != Sink::Asked)
        return;
    self->m_sink = Sink::Raised;
    // A sink that went away, or a server that cannot say, rings as it is.
    if (eol != 0 || !info)
        return;
    const Pulse *pa = pulse();
    pa_cvolume raised = info->volume;
    for (unsigned i = 0; i < raised.channels; ++i)
        raised.values[i] = std::max(raised.values[i], kFloor);
    self->m_userVolume = info->volume;
    self->m_userMuted = info->mute != 0;
    self->m_ringingVolume = raised;
    self->m_toPutBack = self->m_userMuted || !alike(raised, info->volume);
    if (!alike(raised, info->volume))
        release(pa->pa_context_set_sink_volume_by_index(context, self->m_sinkIndex, &raised,
                                                        nullptr, nullptr));
    if (self->m_userMuted)
        release(
            pa->pa_context_set_sink_mute_by_index(context, self->m_sinkIndex, 0, nullptr, nullptr));
}

void PulsePlayer::lookAtSink(pa_context *, const pa_sink_info *info, int eol, void *player)
{
    auto *self = static_cast<PulsePlayer *>(player);
    if (eol == 0 && info)
        self->m_toPutBack = !info->mute && alike(info->volume, self->m_ringingVolume);
}

void PulsePlayer::putSinkBack()
{
    const Pulse *pa = pulse();
    // Only what the ringing changed, and only where the user has not changed it since: a fresh
    // look, as a mixer may have set it a moment ago. A sink that went, a server that restarted
    // (its sinks are new ones) or one that does not answer in time is left as it is.
    if (!m_toPutBack || pa->pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return;
    m_toPutBack = false;
    const auto until = std::chrono::steady_clock::now() + kPutBackTime;
    await(pa->pa_context_get_sink_info_by_index(m_context, m_sinkIndex, lookAtSink, this), until);
    if (!m_toPutBack)
        return;
    pa_operation *last = nullptr;
    if (!alike(m_userVolume, m_ringingVolume))
        last = pa->pa_context_set_sink_volume_by_index(m_context, m_sinkIndex, &m_userVolume,
                                                       nullptr, nullptr);
    if (m_userMuted) {
        release(last);
        last = pa->pa_context_set_sink_mute_by_index(m_context, m_sinkIndex, 1, nullptr, nullptr);
    }
    // The server answers in order: the last done, all are.
    await(last, until);
}

// Runs the connection until the operation is done, the server fails, or the time is up: a hung
// server holds up the worker no longer than that.
void PulsePlayer::await(pa_operation *operation, std::chrono::steady_clock::time_point until) const
{
    if (!operation)
        return;
    const Pulse *pa = pulse();
    while (pa->pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || pa->pa_mainloop_prepare(m_loop, int(left.count())) < 0 ||
            pa->pa_mainloop_poll(m_loop) < 0 || pa->pa_mainloop_dispatch(m_loop) < 0)
            break;
    }
    pa->pa_operation_unref(operation);
}

void PulsePlayer::close()
{
    m_pattern = {};
    if (!m_loop)
        return;
    const Pulse *pa = pulse();
    // Closing the connection is the quickest way to silence: the server drops the stream and
    // all it held, without a round trip, and a hung server cannot delay it. PipeWire's front end
    // first passes the closing on to PipeWire, which, while it hangs, would go on to pull what
    // the front end still holds once it answers again; a flush empties that at once.
    if (m_running) {
        if (pa_operation *flushing = pa->pa_stream_flush(m_stream, nullptr, nullptr))
            pa->pa_operation_unref(flushing);
        pa->pa_mainloop_iterate(m_loop, 0, nullptr);
    }
    if (m_sink == Sink::Raised)
        putSinkBack();
    if (m_stream)
        pa->pa_stream_unref(m_stream);
    if (m_context) {
        pa->pa_context_disconnect(m_context);
        pa->pa_context_unref(m_context);
    }
    pa->pa_mainloop_free(m_loop);
    m_stream = nullptr;
    m_context = nullptr;
    m_loop = nullptr;
    m_running = false;
    m_sink = Sink::Unasked;
    m_toPutBack = false;
}
