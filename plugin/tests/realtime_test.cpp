// The audio path of the built file allocates nothing: the C allocator is interposed for this
// test executable and counts calls made on the calling thread while process runs.

#include <cstddef>
#include <vector>

#include "plugin/tests/plugin_fixture.h"
#include "tests/support/event_lists.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
thread_local bool g_counting = false;
thread_local long g_calls = 0;
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
    if (g_counting) ++g_calls;
    return __libc_malloc(n);
}
void* calloc(std::size_t a, std::size_t b) {
    if (g_counting) ++g_calls;
    return __libc_calloc(a, b);
}
void* realloc(void* p, std::size_t n) {
    if (g_counting) ++g_calls;
    return __libc_realloc(p, n);
}
void* memalign(std::size_t a, std::size_t n) {
    if (g_counting) ++g_calls;
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, std::size_t a, std::size_t n) {
    if (g_counting) ++g_calls;
    *out = __libc_memalign(a, n);
    return *out == nullptr ? 12 : 0;
}
void* aligned_alloc(std::size_t a, std::size_t n) {
    if (g_counting) ++g_calls;
    return __libc_memalign(a, n);
}
void free(void* p) {
    if (g_counting && p != nullptr) ++g_calls;
    __libc_free(p);
}
}

namespace ostrel::testing {
namespace {

using namespace clap_test;

using Realtime = PluginFile;

TEST_F(Realtime, ProcessAndFlushDoNotAllocate) {
    // The counter itself works.
    g_counting = true;
    void* probe = malloc(16);
    free(probe);
    g_counting = false;
    ASSERT_EQ(g_calls, 2);
    g_calls = 0;

    // And it sees the plug-in's own allocations: activation builds an engine.
    auto& inst = make_instance();
    g_counting = true;
    ASSERT_TRUE(inst.activate(48000.0, 1, 256));
    g_counting = false;
    ASSERT_GT(g_calls, 0);
    g_calls = 0;
    ASSERT_TRUE(inst->start_processing(inst.plugin()));
    const auto* params = inst.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);

    std::vector<float> left(256), right(256);
    float* ptrs[] = {left.data(), right.data()};
    clap_audio_buffer_t out{};
    out.data32 = ptrs;
    out.channel_count = 2;
    InputEvents in;
    OutputEvents events;
    for (int k = 0; k < 8; ++k) {
        in.note(CLAP_EVENT_NOTE_ON, static_cast<uint32_t>(k * 30), 0, 0,
                static_cast<int16_t>(40 + k), 0.7);
        in.param_value(static_cast<uint32_t>(k * 30 + 1), static_cast<clap_id>(k * 40), 1.0);
        in.midi(static_cast<uint32_t>(k * 30 + 2), 0, 0xE0, 0, static_cast<uint8_t>(k * 16));
    }
    clap_event_transport_t transport{};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = 128.0;
    clap_process_t p{};
    p.frames_count = 256;
    p.transport = &transport;
    p.audio_outputs = &out;
    p.audio_outputs_count = 1;
    p.in_events = in.list();
    p.out_events = events.list();

    g_counting = true;
    for (int call = 0; call < 16; ++call) inst->process(inst.plugin(), &p);
    inst->stop_processing(inst.plugin());
    params->flush(inst.plugin(), in.list(), events.list());
    inst->reset(inst.plugin());
    g_counting = false;
    EXPECT_EQ(g_calls, 0);
}

}  // namespace
}  // namespace ostrel::testing
