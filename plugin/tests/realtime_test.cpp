// The audio path of the built file allocates nothing, takes no lock and makes no system call.
// The C allocator, every form of operator new and delete, the pthread mutex and rwlock lock
// calls, pthread_once, and the system calls and stdio writes the plug-in imports are interposed
// for this test executable; calls made on the calling thread while counting is on are counted
// per function, with the return address of the first one kept for the failure message.
//
// The plug-in links its own C++ runtime privately, so its operator new is not ours: it ends in
// malloc, which is. Its pthread calls bind through the global scope to the definitions here.

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plugin/tests/plugin_fixture.h"
#include "plugin/tests/render_rig.h"
#include "tests/support/event_lists.h"

extern "C" {
// glibc's own allocator entry points. The interposers below forward to them directly, which
// reaches the real allocator without re-entering the interposed malloc.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);
}

namespace {

// Indexes g_by_fn and kFnNames. kFnCount must stay last, because it sizes both arrays and the
// test's case list.
enum Fn : int {
    kMalloc,
    kCalloc,
    kRealloc,
    kReallocArray,
    kMemalign,
    kPosixMemalign,
    kAlignedAlloc,
    kValloc,
    kPvalloc,
    kFree,
    kNew,
    kDelete,
    kMutexLock,
    kMutexTrylock,
    kMutexTimedlock,
    kRwlockRdlock,
    kRwlockWrlock,
    kRwlockTryrdlock,
    kRwlockTrywrlock,
    kPthreadOnce,
    // System calls and stdio the plug-in imports.
    kWrite,
    kWritev,
    kRead,
    kPoll,
    kSyscall,
    kFwrite,
    kFputs,
    kFputc,
    kFflush,
    kFnCount
};

// Must follow the order of Fn exactly, since describe_counts indexes it by Fn.
constexpr std::array<const char*, kFnCount> kFnNames = {"malloc",
                                                        "calloc",
                                                        "realloc",
                                                        "reallocarray",
                                                        "memalign",
                                                        "posix_memalign",
                                                        "aligned_alloc",
                                                        "valloc",
                                                        "pvalloc",
                                                        "free",
                                                        "operator new",
                                                        "operator delete",
                                                        "pthread_mutex_lock",
                                                        "pthread_mutex_trylock",
                                                        "pthread_mutex_timedlock",
                                                        "pthread_rwlock_rdlock",
                                                        "pthread_rwlock_wrlock",
                                                        "pthread_rwlock_tryrdlock",
                                                        "pthread_rwlock_trywrlock",
                                                        "pthread_once",
                                                        "write",
                                                        "writev",
                                                        "read",
                                                        "poll",
                                                        "syscall",
                                                        "fwrite",
                                                        "fputs",
                                                        "fputc",
                                                        "fflush"};

// thread_local, so only the thread that switched counting on is counted; calls made on other
// threads meanwhile leave these untouched.
thread_local bool g_counting = false;
thread_local long g_calls = 0;
thread_local std::array<long, kFnCount> g_by_fn{};
thread_local void* g_first_caller = nullptr;

// Called from inside malloc and the other interposers, so it must itself neither allocate nor
// lock. It only touches thread_local integers.
inline void note_call(Fn f, void* caller) noexcept {
    if (!g_counting) return;
    ++g_calls;
    ++g_by_fn[f];
    if (g_first_caller == nullptr) g_first_caller = caller;
}

// Clears the totals and the first caller but leaves g_counting as it is.
void clear_counts() noexcept {
    g_calls = 0;
    g_by_fn.fill(0);
    g_first_caller = nullptr;
}

// "malloc 2, pthread_mutex_lock 1; first from ostrel.clap+0x1234" for a failure message.
std::string describe_counts() {
    // Lists only functions with a nonzero count, then resolves the first caller's address with
    // dladdr into its module and the offset from that module's load base.
    std::ostringstream s;
    for (int f = 0; f < kFnCount; ++f)
        if (g_by_fn[f] > 0) s << kFnNames[f] << ' ' << g_by_fn[f] << ", ";
    if (g_first_caller != nullptr) {
        Dl_info info{};
        if (::dladdr(g_first_caller, &info) != 0 && info.dli_fname != nullptr) {
            s << "first from " << info.dli_fname << "+0x" << std::hex
              << (reinterpret_cast<std::uintptr_t>(g_first_caller) -
                  reinterpret_cast<std::uintptr_t>(info.dli_fbase));
            if (info.dli_sname != nullptr) s << " (" << info.dli_sname << ')';
        }
    }
    return s.str();
}

// The next definition of a libc function after ours. dlsym reaches no pthread lock through the
// symbol table (the loader's own locks are internal), so calling it from an interposer is safe.
template <class F>
F next_fn(F& slot, const char* name) noexcept {
    // Resolves once into the slot and reuses it afterwards. RTLD_NEXT skips this executable's
    // definition, so the call reaches the next one and does not recurse into our own.
    if (slot == nullptr) slot = reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
    return slot;
}

using MutexFn = int (*)(pthread_mutex_t*);
using MutexTimedFn = int (*)(pthread_mutex_t*, const struct timespec*);
using RwlockFn = int (*)(pthread_rwlock_t*);
// Filled before main by resolve_next_fns, so later calls find them set. Otherwise next_fn resolves
// on first use.
MutexFn g_mutex_lock = nullptr;
MutexFn g_mutex_trylock = nullptr;
MutexTimedFn g_mutex_timedlock = nullptr;
RwlockFn g_rw_rd = nullptr;
RwlockFn g_rw_wr = nullptr;
RwlockFn g_rw_tryrd = nullptr;
RwlockFn g_rw_trywr = nullptr;
int (*g_once)(pthread_once_t*, void (*)()) = nullptr;
ssize_t (*g_write)(int, const void*, std::size_t) = nullptr;
ssize_t (*g_writev)(int, const struct iovec*, int) = nullptr;
ssize_t (*g_read)(int, void*, std::size_t) = nullptr;
int (*g_poll)(struct pollfd*, nfds_t, int) = nullptr;
long (*g_syscall)(long, ...) = nullptr;
std::size_t (*g_fwrite)(const void*, std::size_t, std::size_t, FILE*) = nullptr;
int (*g_fputs)(const char*, FILE*) = nullptr;
int (*g_fputc)(int, FILE*) = nullptr;
int (*g_fflush)(FILE*) = nullptr;

// Resolve before main, while one thread runs.
[[gnu::constructor]] void resolve_next_fns() {
    // Resolving here keeps dlsym off the audio thread, since by the time counting starts every
    // slot is already filled.
    next_fn(g_mutex_lock, "pthread_mutex_lock");
    next_fn(g_mutex_trylock, "pthread_mutex_trylock");
    next_fn(g_mutex_timedlock, "pthread_mutex_timedlock");
    next_fn(g_rw_rd, "pthread_rwlock_rdlock");
    next_fn(g_rw_wr, "pthread_rwlock_wrlock");
    next_fn(g_rw_tryrd, "pthread_rwlock_tryrdlock");
    next_fn(g_rw_trywr, "pthread_rwlock_trywrlock");
    next_fn(g_once, "pthread_once");
    next_fn(g_write, "write");
    next_fn(g_writev, "writev");
    next_fn(g_read, "read");
    next_fn(g_poll, "poll");
    next_fn(g_syscall, "syscall");
    next_fn(g_fwrite, "fwrite");
    next_fn(g_fputs, "fputs");
    next_fn(g_fputc, "fputc");
    next_fn(g_fflush, "fflush");
}

// The alignment is raised to at least the pointer size, and a size of 0 becomes 1 so each call
// returns a distinct pointer.
void* aligned_new(std::size_t n, std::align_val_t a) noexcept {
    const std::size_t align = std::max(static_cast<std::size_t>(a), sizeof(void*));
    return __libc_memalign(align, n == 0 ? 1 : n);
}

}  // namespace

// The address the interposed function returns to. describe_counts reports the first such address
// under counting.
#define CALLER __builtin_return_address(0)
// The build hides symbols by default; the interposers must be seen from the global scope.
#define INTERPOSER __attribute__((visibility("default")))

extern "C" {
// Counted, then forwarded straight to glibc's entry point, which needs no symbol lookup on the
// allocation path.
INTERPOSER void* malloc(std::size_t n) {
    note_call(kMalloc, CALLER);
    return __libc_malloc(n);
}
INTERPOSER void* calloc(std::size_t a, std::size_t b) {
    note_call(kCalloc, CALLER);
    return __libc_calloc(a, b);
}
INTERPOSER void* realloc(void* p, std::size_t n) {
    note_call(kRealloc, CALLER);
    return __libc_realloc(p, n);
}
// The product a*b is checked for overflow before any allocation: for example 2^63 × 2 overflows
// and returns null. The call is counted either way.
INTERPOSER void* reallocarray(void* p, std::size_t a, std::size_t b) {
    note_call(kReallocArray, CALLER);
    std::size_t n = 0;
    if (__builtin_mul_overflow(a, b, &n)) return nullptr;
    return __libc_realloc(p, n);
}
INTERPOSER void* memalign(std::size_t a, std::size_t n) {
    note_call(kMemalign, CALLER);
    return __libc_memalign(a, n);
}
INTERPOSER int posix_memalign(void** out, std::size_t a, std::size_t n) {
    note_call(kPosixMemalign, CALLER);
    *out = __libc_memalign(a, n);
    return *out == nullptr ? 12 : 0;
}
INTERPOSER void* aligned_alloc(std::size_t a, std::size_t n) {
    note_call(kAlignedAlloc, CALLER);
    return __libc_memalign(a, n);
}
INTERPOSER void* valloc(std::size_t n) {
    note_call(kValloc, CALLER);
    return __libc_valloc(n);
}
INTERPOSER void* pvalloc(std::size_t n) {
    note_call(kPvalloc, CALLER);
    return __libc_pvalloc(n);
}
// free(nullptr) is not counted, so releasing a null pointer on the audio path is not reported as a
// call.
INTERPOSER void free(void* p) {
    if (p != nullptr) note_call(kFree, CALLER);
    __libc_free(p);
}

INTERPOSER int pthread_mutex_lock(pthread_mutex_t* m) {
    note_call(kMutexLock, CALLER);
    // Looked up through the slot, which falls back to dlsym if this runs before the constructor.
    return next_fn(g_mutex_lock, "pthread_mutex_lock")(m);
}
INTERPOSER int pthread_mutex_trylock(pthread_mutex_t* m) {
    note_call(kMutexTrylock, CALLER);
    return next_fn(g_mutex_trylock, "pthread_mutex_trylock")(m);
}
INTERPOSER int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t) {
    note_call(kMutexTimedlock, CALLER);
    return next_fn(g_mutex_timedlock, "pthread_mutex_timedlock")(m, t);
}
INTERPOSER int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    note_call(kRwlockRdlock, CALLER);
    return next_fn(g_rw_rd, "pthread_rwlock_rdlock")(l);
}
INTERPOSER int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    note_call(kRwlockWrlock, CALLER);
    return next_fn(g_rw_wr, "pthread_rwlock_wrlock")(l);
}
INTERPOSER int pthread_rwlock_tryrdlock(pthread_rwlock_t* l) {
    note_call(kRwlockTryrdlock, CALLER);
    return next_fn(g_rw_tryrd, "pthread_rwlock_tryrdlock")(l);
}
INTERPOSER int pthread_rwlock_trywrlock(pthread_rwlock_t* l) {
    note_call(kRwlockTrywrlock, CALLER);
    return next_fn(g_rw_trywr, "pthread_rwlock_trywrlock")(l);
}
INTERPOSER int pthread_once(pthread_once_t* once, void (*init)()) {
    note_call(kPthreadOnce, CALLER);
    return next_fn(g_once, "pthread_once")(once, init);
}
INTERPOSER ssize_t write(int fd, const void* buf, std::size_t n) {
    note_call(kWrite, CALLER);
    return next_fn(g_write, "write")(fd, buf, n);
}
INTERPOSER ssize_t writev(int fd, const struct iovec* v, int n) {
    note_call(kWritev, CALLER);
    return next_fn(g_writev, "writev")(fd, v, n);
}
INTERPOSER ssize_t read(int fd, void* buf, std::size_t n) {
    note_call(kRead, CALLER);
    return next_fn(g_read, "read")(fd, buf, n);
}
INTERPOSER int poll(struct pollfd* fds, nfds_t n, int timeout) {
    note_call(kPoll, CALLER);
    return next_fn(g_poll, "poll")(fds, n, timeout);
}
// Forwards the six argument registers a system call can take.
INTERPOSER long syscall(long number, ...) {
    // Six long values are read whatever the system call number, and all six are passed on.
    note_call(kSyscall, CALLER);
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long& x : a) x = va_arg(ap, long);
    va_end(ap);
    return next_fn(g_syscall, "syscall")(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
INTERPOSER std::size_t fwrite(const void* p, std::size_t size, std::size_t n, FILE* f) {
    note_call(kFwrite, CALLER);
    return next_fn(g_fwrite, "fwrite")(p, size, n, f);
}
INTERPOSER int fputs(const char* s, FILE* f) {
    note_call(kFputs, CALLER);
    return next_fn(g_fputs, "fputs")(s, f);
}
INTERPOSER int fputc(int c, FILE* f) {
    note_call(kFputc, CALLER);
    return next_fn(g_fputc, "fputc")(c, f);
}
INTERPOSER int fflush(FILE* f) {
    note_call(kFflush, CALLER);
    return next_fn(g_fflush, "fflush")(f);
}
}

// Every replaceable operator new and delete.
void* operator new(std::size_t n) {
    // The throwing forms throw bad_alloc on a null result; the nothrow forms below return null. A
    // size of 0 is raised to 1.
    note_call(kNew, CALLER);
    if (void* p = __libc_malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    note_call(kNew, CALLER);
    if (void* p = __libc_malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note_call(kNew, CALLER);
    return __libc_malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    note_call(kNew, CALLER);
    return __libc_malloc(n == 0 ? 1 : n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    note_call(kNew, CALLER);
    if (void* p = aligned_new(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    note_call(kNew, CALLER);
    if (void* p = aligned_new(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    note_call(kNew, CALLER);
    return aligned_new(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    note_call(kNew, CALLER);
    return aligned_new(n, a);
}

// Shared by every delete form. Null is not counted, matching free, and the size and alignment
// arguments are ignored because glibc's free needs neither.
#define OSTREL_DELETE_BODY                        \
    if (p != nullptr) note_call(kDelete, CALLER); \
    __libc_free(p)

void operator delete(void* p) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete[](void* p) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete(void* p, std::size_t) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete[](void* p, std::size_t) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete(void* p, std::align_val_t) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete[](void* p, std::align_val_t) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    OSTREL_DELETE_BODY;
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    OSTREL_DELETE_BODY;
}

namespace ostrel::testing {
namespace {

using namespace clap_test;

// Opened by the interposer test so the stdio cases have a real stream that writes nowhere.
FILE* g_null_file = nullptr;  // stdio target for the planted calls

// Keeps a pointer alive so the compiler cannot fold an allocation and its release away.
template <class T>
void keep(T* p) {
    // The empty asm takes the pointer as an input and clobbers memory. The compiler must assume
    // the pointer is used, so it cannot drop the allocation and the free that follow.
    asm volatile("" : : "g"(p) : "memory");
}

using Realtime = PluginFile;

// Three phases: a malloc and free must count as exactly 2; activation must count above 0, which
// proves the plug-in's own allocations reach these interposers; then 16 process calls, stop, flush
// and reset must count 0.
TEST_F(Realtime, ProcessAndFlushDoNotAllocate) {
    // The counter itself works.
    clear_counts();
    g_counting = true;
    void* probe = malloc(16);
    keep(probe);
    free(probe);
    g_counting = false;
    ASSERT_EQ(g_calls, 2);
    // Only the total is reset; g_by_fn keeps the probe's counts, and the next phases check only
    // g_calls.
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
    // Eight note-ons, eight parameter values (ids 0, 40, ... 280, each set to 1.0) and eight pitch
    // bends, at frames k*30, k*30+1 and k*30+2, so the list stays in time order.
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
    // The same list is replayed for every call, so the counts reflect steady processing rather
    // than one-off setup. Statuses are not checked here.
    for (int call = 0; call < 16; ++call) inst->process(inst.plugin(), &p);
    inst->stop_processing(inst.plugin());
    // flush is called after stop_processing and is still under counting.
    params->flush(inst.plugin(), in.list(), events.list());
    inst->reset(inst.plugin());
    g_counting = false;
    EXPECT_EQ(g_calls, 0);
}

// Each interposed function counts a call made under counting, and it is the definition that
// the global scope (where the plug-in's references bind) finds.
TEST(RealtimeInterposer, EveryInterposedFunctionCountsAPlantedCall) {
    g_null_file = std::fopen("/dev/null", "w");
    ASSERT_NE(g_null_file, nullptr);
    std::setvbuf(g_null_file, nullptr, _IONBF, 0);  // so a write allocates no buffer
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_rwlock_t rwlock = PTHREAD_RWLOCK_INITIALIZER;
    // plant runs under counting and must make exactly the calls counted for its function. Its free
    // goes to __libc_free, so the free does not add to the count.
    struct Case {
        Fn fn;
        const char* symbol;  // null for operator new/delete
        void (*plant)(pthread_mutex_t&, pthread_rwlock_t&);
    };
    const Case cases[] = {
        {kMalloc, "malloc",
         [](auto&, auto&) {
             void* p = malloc(24);
             keep(p);
             __libc_free(p);
         }},
        {kCalloc, "calloc",
         [](auto&, auto&) {
             void* p = calloc(3, 8);
             keep(p);
             __libc_free(p);
         }},
        {kRealloc, "realloc",
         [](auto&, auto&) {
             void* p = realloc(nullptr, 40);
             keep(p);
             __libc_free(p);
         }},
        {kReallocArray, "reallocarray",
         [](auto&, auto&) {
             void* p = reallocarray(nullptr, 5, 8);
             keep(p);
             __libc_free(p);
         }},
        {kMemalign, "memalign",
         [](auto&, auto&) {
             void* p = memalign(64, 64);
             keep(p);
             __libc_free(p);
         }},
        {kPosixMemalign, "posix_memalign",
         [](auto&, auto&) {
             void* p = nullptr;
             (void)posix_memalign(&p, 64, 64);
             keep(p);
             __libc_free(p);
         }},
        {kAlignedAlloc, "aligned_alloc",
         [](auto&, auto&) {
             void* p = aligned_alloc(64, 128);
             keep(p);
             __libc_free(p);
         }},
        {kValloc, "valloc",
         [](auto&, auto&) {
             void* p = valloc(100);
             keep(p);
             __libc_free(p);
         }},
        {kPvalloc, "pvalloc",
         [](auto&, auto&) {
             void* p = pvalloc(100);
             keep(p);
             __libc_free(p);
         }},
        {kFree, "free", [](auto&, auto&) { free(__libc_malloc(8)); }},
        {kNew, nullptr,
         [](auto&, auto&) {
             // Eight new forms, plain and array, each with and without nothrow and alignment, so
             // the kNew count must be 8.
             for (void* p :
                  {::operator new(8), ::operator new[](8), ::operator new(8, std::nothrow),
                   ::operator new[](8, std::nothrow), ::operator new (64, std::align_val_t{64}),
                   ::operator new[](64, std::align_val_t{64}),
                   ::operator new (64, std::align_val_t{64}, std::nothrow),
                   ::operator new[](64, std::align_val_t{64}, std::nothrow)}) {
                 keep(p);
                 __libc_free(p);
             }
         }},
        {kDelete, nullptr,
         [](auto&, auto&) {
             ::operator delete(__libc_malloc(8));
             ::operator delete[](__libc_malloc(8));
             ::operator delete (__libc_malloc(8), std::size_t{8});
             ::operator delete[](__libc_malloc(8), std::size_t{8});
             ::operator delete(__libc_malloc(8), std::nothrow);
             ::operator delete[](__libc_malloc(8), std::nothrow);
             ::operator delete (__libc_memalign(64, 64), std::align_val_t{64});
             ::operator delete[](__libc_memalign(64, 64), std::align_val_t{64});
             ::operator delete (__libc_memalign(64, 64), std::size_t{64}, std::align_val_t{64});
             ::operator delete[](__libc_memalign(64, 64), std::size_t{64}, std::align_val_t{64});
             ::operator delete (__libc_memalign(64, 64), std::align_val_t{64}, std::nothrow);
             ::operator delete[](__libc_memalign(64, 64), std::align_val_t{64}, std::nothrow);
         }},
        {kMutexLock, "pthread_mutex_lock",
         [](pthread_mutex_t& m, auto&) {
             pthread_mutex_lock(&m);
             pthread_mutex_unlock(&m);
         }},
        {kMutexTrylock, "pthread_mutex_trylock",
         [](pthread_mutex_t& m, auto&) {
             if (pthread_mutex_trylock(&m) == 0) pthread_mutex_unlock(&m);
         }},
        {kMutexTimedlock, "pthread_mutex_timedlock",
         [](pthread_mutex_t& m, auto&) {
             const timespec t{0, 0};
             if (pthread_mutex_timedlock(&m, &t) == 0) pthread_mutex_unlock(&m);
         }},
        {kRwlockRdlock, "pthread_rwlock_rdlock",
         [](auto&, pthread_rwlock_t& l) {
             pthread_rwlock_rdlock(&l);
             pthread_rwlock_unlock(&l);
         }},
        {kRwlockWrlock, "pthread_rwlock_wrlock",
         [](auto&, pthread_rwlock_t& l) {
             pthread_rwlock_wrlock(&l);
             pthread_rwlock_unlock(&l);
         }},
        {kRwlockTryrdlock, "pthread_rwlock_tryrdlock",
         [](auto&, pthread_rwlock_t& l) {
             if (pthread_rwlock_tryrdlock(&l) == 0) pthread_rwlock_unlock(&l);
         }},
        {kRwlockTrywrlock, "pthread_rwlock_trywrlock",
         [](auto&, pthread_rwlock_t& l) {
             if (pthread_rwlock_trywrlock(&l) == 0) pthread_rwlock_unlock(&l);
         }},
        {kPthreadOnce, "pthread_once",
         [](auto&, auto&) {
             static pthread_once_t once = PTHREAD_ONCE_INIT;
             pthread_once(&once, [] {});
         }},
        {kWrite, "write", [](auto&, auto&) { (void)write(-1, "", 0); }},
        {kWritev, "writev", [](auto&, auto&) { (void)writev(-1, nullptr, 0); }},
        {kRead, "read",
         [](auto&, auto&) {
             char c;
             (void)read(-1, &c, 0);
         }},
        {kPoll, "poll", [](auto&, auto&) { (void)poll(nullptr, 0, 0); }},
        {kSyscall, "syscall", [](auto&, auto&) { (void)syscall(SYS_getpid); }},
        {kFwrite, "fwrite", [](auto&, auto&) { (void)fwrite("", 1, 0, g_null_file); }},
        {kFputs, "fputs", [](auto&, auto&) { (void)fputs("", g_null_file); }},
        {kFputc, "fputc", [](auto&, auto&) { (void)fputc('x', g_null_file); }},
        {kFflush, "fflush", [](auto&, auto&) { (void)fflush(g_null_file); }},
    };
    // One case per Fn, so adding an interposer without a case fails here.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kFnCount));
    for (const Case& c : cases) {
        clear_counts();
        g_counting = true;
        c.plant(mutex, rwlock);
        g_counting = false;
        const long want = c.fn == kNew ? 8 : c.fn == kDelete ? 12 : 1;  // every form once
        EXPECT_EQ(g_by_fn[c.fn], want) << kFnNames[c.fn];
        EXPECT_EQ(g_calls, want) << kFnNames[c.fn] << ": " << describe_counts();
        if (c.symbol != nullptr) {
            // RTLD_DEFAULT gives the global-scope definition, and RTLD_NEXT gives the one after
            // this executable. Their differing shows that our definition is the one that wins.
            void* found = ::dlsym(RTLD_DEFAULT, c.symbol);
            void* next = ::dlsym(RTLD_NEXT, c.symbol);
            EXPECT_NE(found, nullptr) << c.symbol;
            EXPECT_NE(found, next) << c.symbol << " is not interposed in the global scope";
        }
    }
    std::fclose(g_null_file);
    // Outside counting nothing is recorded.
    clear_counts();
    // g_counting is false here, so these two calls must leave the cleared counts at zero.
    void* p = malloc(8);
    keep(p);
    free(p);
    EXPECT_EQ(g_calls, 0);
}

// ---------------------------------------------------------------------------------------------
// A busy few seconds of audio with every audio-thread entry point counted.

struct AudioCalls {
    // Total counted calls on the audio thread; what holds the per-function breakdown when this is
    // nonzero.
    long calls = 0;
    std::string what;  // describe_counts() when calls > 0
    // The MXCSR floating-point control word, read before and after the call.
    unsigned csr_before = 0, csr_after = 0;
};

// Runs `call` with counting on, on a thread of its own, as a host with a pool of audio threads
// may do: a first touch of the plug-in's thread-local storage there would allocate. The thread
// also reads the floating-point control word before and after.
template <class F>
AudioCalls on_audio_thread(F&& call) {
    // A fresh thread each time, so the plug-in meets thread-local storage untouched and a lazy
    // first allocation would show. join before return keeps the captured references valid.
    AudioCalls r;
    std::thread audio([&] {
        r.csr_before = _mm_getcsr();
        clear_counts();
        g_counting = true;
        call();
        g_counting = false;
        r.csr_after = _mm_getcsr();
        r.calls = g_calls;
        if (r.calls != 0) r.what = describe_counts();
    });
    audio.join();
    return r;
}

// One queued event: kind chooses which fields are used. value is the parameter value or the note
// velocity, and data1 is the key for notes.
struct Pending {
    uint32_t time;
    enum Kind { Param, NoteOn, NoteOff, Midi } kind;
    clap_id id;
    double value;
    uint8_t status, data1, data2;
};

// Events are queued in any order and must reach the list in time order. stable_sort keeps queue
// order among events at the same frame. The queue is emptied for the next block.
void emit(std::vector<Pending>& pending, InputEvents& in) {
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.time < b.time; });
    for (const Pending& e : pending) {
        switch (e.kind) {
            case Pending::Param:
                in.param_value(e.time, e.id, e.value);
                break;
            case Pending::NoteOn:
                in.note(CLAP_EVENT_NOTE_ON, e.time, 0, 0, static_cast<int16_t>(e.data1), e.value);
                break;
            case Pending::NoteOff:
                in.note(CLAP_EVENT_NOTE_OFF, e.time, 0, 0, static_cast<int16_t>(e.data1), 0.0);
                break;
            case Pending::Midi:
                in.midi(e.time, 0, e.status, e.data1, e.data2);
                break;
        }
    }
    pending.clear();
}

// What a busy session keeps between its blocks.
struct BusySession {
    // Parameters the session drives itself, set on at its start; every other parameter is
    // automated with random in-range values.
    std::vector<std::pair<std::string, double>> fx_on = {
        {"Delay On", 1},   {"Reverb On", 1},   {"Phaser On", 1}, {"Dyn On", 1},
        {"Dyn Drive", 24}, {"Dyn Makeup", 12}, {"Limiter", 1},   {"Master Vol", 6},
        {"LFO1 Sync", 1},  {"Delay Sync", 1}};
    // Marks parameters the session sets itself, so random automation and the storm skip them.
    std::vector<bool> scripted;
    // A fixed seed makes every run send the same traffic.
    std::mt19937 rng{20261213};
    std::uniform_real_distribution<double> unit{0.0, 1.0};
    // Two patches made in begin, loaded by the two state-load steps.
    std::vector<uint8_t> blob_a, blob_b;  // two random patches for the state loads

    InputEvents in;
    std::vector<Pending> pending;
    std::size_t block = 0;
    uint32_t frames = 0;  // of the current block
    // Seconds at the block start, derived from at; the timed traffic and the steps key on it.
    double t = 0.0;       // seconds at the start of the current block
    uint64_t at = 0;      // samples rendered so far
    // Advances by 60 each block even when it lands on a scripted parameter.
    uint32_t cursor = 0;  // next parameter to automate
    // Keys run 36, 41, ... 96, then wrap back to 36.
    int next_key = 36;
    std::vector<int> held;
    bool filter_on = true, quality_high = false, solo = false;
    int loads = 0;
    long processed_blocks = 0;
    float peak = 0.0f;
    bool finite = true;

    // A spread of event times inside the current block.
    uint32_t time_in(uint32_t k) const { return frames > 1 ? (k * 97u) % frames : 0u; }
};

// Drives one instance through a scripted session whose helpers take the session by reference;
// inst_ must be set before any step runs.
class RealtimeBusy : public RenderRig {
  public:
    // kTotal and t are derived from this rate.
    static constexpr uint32_t kRate = 48000;
    // Host block sizes, in turn: regular, tiny, odd and the largest the instance allows.
    static constexpr uint32_t kBlockSizes[] = {256, 256, 1,   37,   512, 2048,
                                               128, 64,  256, 1000, 31,  300};

    // A step of the session that happens once, at the first block boundary at or after `at`
    // seconds: before that block's process call or after it.
    struct Step {
        // Seconds; the step runs at the first block whose start time is at or past it.
        double at;
        enum When { BeforeProcess, AfterProcess } when;
        const char* what;
        void (RealtimeBusy::*run)(BusySession&);
    };

    // Marks scripted parameters, then makes two patches of random in-range values with the effects
    // from fx_on forced on, Assign set to 0 and Filter Enable set to 1, so a state load keeps the
    // effects and the filter switched on.
    void begin(BusySession& s) {
        s.scripted.assign(rows_.size(), false);
        for (const char* name : {"Assign", "Legato", "Glide", "Filter Enable", "Quality"})
            s.scripted[index(name)] = true;
        for (const auto& [name, v] : s.fx_on) s.scripted[index(name)] = true;
        auto random_values = [&] {
            std::vector<double> v(rows_.size());
            for (std::size_t i = 0; i < rows_.size(); ++i) v[i] = rows_[i].at(s.unit(s.rng));
            for (const auto& [name, value] : s.fx_on) v[index(name)] = value;
            v[index("Assign")] = 0;
            v[index("Filter Enable")] = 1;
            return v;
        };
        s.blob_a = state_blob(random_values());
        s.blob_b = state_blob(random_values());
    }

    // Runs `call` on an audio thread of its own with counting on: it must make no counted call
    // and leave the floating-point control word as it found it.
    template <class F>
    void counted(const BusySession& s, F&& call) {
        // Fails with the breakdown and the sample position if any counted call happens, or if the
        // control word changes.
        const AudioCalls c = on_audio_thread(call);
        EXPECT_EQ(c.calls, 0) << c.what << " at sample " << s.at;
        EXPECT_EQ(c.csr_after, c.csr_before) << "at sample " << s.at;
    }

    void param(BusySession& s, uint32_t time, std::string_view name, double v) {
        // Queued at the given frame by parameter name; emit later puts it in time order.
        s.pending.push_back({time, Pending::Param, id(name), v, 0, 0, 0});
    }

    // The events of every block: automation, switches, notes, pedal and controllers.
    void queue_block_traffic(BusySession& s) {
        // The first block turns the effects on at frame 0.
        if (s.block == 0)
            for (const auto& [name, v] : s.fx_on) param(s, 0, name, v);

        // Automation: 60 parameters a block, walking through all of them; one value in twenty
        // is hostile (NaN, an infinity, far out of range).
        constexpr double kHostile[] = {std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(), 1e30, -1e9};
        // cursor is already incremented when tested. The first hostile value lands on cursor 7
        // (parameter 6 on the first pass) and gives NaN; cursor 27 gives an infinity, and so on
        // through the five values.
        for (uint32_t k = 0; k < 60; ++k) {
            const uint32_t i = s.cursor++ % kParamCount;
            if (s.scripted[i]) continue;
            const double v = (s.cursor % 20 == 7) ? kHostile[(s.cursor / 20) % std::size(kHostile)]
                                                  : rows_[i].at(s.unit(s.rng));
            s.pending.push_back({s.time_in(k), Pending::Param, rows_[i].id, v, 0, 0, 0});
        }
        // Filter and Quality switches, Solo with glide and legato for the second second.
        if (s.block % 9 == 4)
            param(s, s.time_in(3), "Filter Enable", (s.filter_on = !s.filter_on) ? 1 : 0);
        // Filter Enable flips every 9 blocks and Quality every 13; the stored flag tracks the
        // value sent.
        if (s.block % 13 == 6)
            param(s, s.time_in(5), "Quality", (s.quality_high = !s.quality_high) ? 1 : 0);
        // Assign, Legato and Glide are sent only when the wanted mode changes, once at 1.0 s and
        // once at 2.0 s.
        const bool want_solo = s.t >= 1.0 && s.t < 2.0;
        if (want_solo != s.solo) {
            s.solo = want_solo;
            param(s, 0, "Assign", s.solo ? 1 : 0);
            param(s, 0, "Legato", s.solo ? 1 : 0);
            param(s, 0, "Glide", s.solo ? 250 : 0);
        }

        // Notes: two new keys a block, released late, so more than 20 sound (stealing); in Solo
        // they overlap (legato glides).
        for (uint32_t k = 0; k < 2; ++k) {
            // Two keys per block and four released once more than 30 are held, so dozens of notes
            // overlap and voices must be stolen.
            const uint8_t key = static_cast<uint8_t>(s.next_key);
            s.next_key = s.next_key >= 96 ? 36 : s.next_key + 5;
            s.pending.push_back(
                {s.time_in(10 + k), Pending::NoteOn, 0, 0.4 + 0.6 * s.unit(s.rng), 0, key, 0});
            s.held.push_back(key);
        }
        if (s.held.size() > 30) {
            for (uint32_t k = 0; k < 4; ++k)
                s.pending.push_back({s.time_in(20 + k), Pending::NoteOff, 0, 0, 0,
                                     static_cast<uint8_t>(s.held[k]), 0});
            s.held.erase(s.held.begin(), s.held.begin() + 4);
        }
        // Sustain pedal down for a stretch of each half second.
        const double half = s.t - 0.5 * std::floor(s.t / 0.5);
        // half is t modulo 0.5, so the pedal is down for the first 0.3 s of each half second and
        // up for the rest.
        s.pending.push_back({s.time_in(30), Pending::Midi, 0, 0, 0xB0, 64,
                             static_cast<uint8_t>(half < 0.3 ? 127 : 0)});
        // Pitch bend, mod wheel and channel pressure sweep.
        const auto wave = static_cast<uint8_t>((s.block * 11) % 128);
        // wave is block × 11 mod 128, for example 22 in block 2, sweeping pitch bend, mod wheel
        // and channel pressure together.
        s.pending.push_back({s.time_in(31), Pending::Midi, 0, 0, 0xE0, wave, wave});
        s.pending.push_back({s.time_in(32), Pending::Midi, 0, 0, 0xB0, 1, wave});
        s.pending.push_back({s.time_in(33), Pending::Midi, 0, 0, 0xD0, wave, 0});
        // Everything queued above reaches the list sorted by frame.
        emit(s.pending, s.in);

        // Transport: stopped for a stretch around 2.3 s (releasing the notes), then playing.
        const bool playing = !(s.t >= 2.3 && s.t < 2.45);
        // Playing except from 2.3 s to 2.45 s. The 7/8 time signature, the beat position and the
        // tempo change with t.
        transport_.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                           CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
                           (playing ? CLAP_TRANSPORT_IS_PLAYING : 0u);
        // Tempo climbs from 90 at the start to 270 at 3 s.
        transport_.tempo = 90.0 + 60.0 * s.t;
        // The song position advances two beats per second, scaled to CLAP's fixed-point beat time.
        transport_.song_pos_beats = static_cast<clap_beattime>(s.t * 2.0 * CLAP_BEATTIME_FACTOR);
        transport_.tsig_num = 7;
        transport_.tsig_denom = 8;
    }

    // The block itself, counted; now and then a mono host.
    void process_block(const clap_test::PluginInstance& inst, BusySession& s) {
        // Every 17th block, starting at block 3, is mono; then the right buffer is left out of the
        // peak and finite checks.
        const bool stereo = s.block % 17 != 3;
        clap_process_status status = CLAP_PROCESS_ERROR;
        // process belongs to RenderRig; only this call is counted, while reading the output below
        // is not.
        counted(s, [&] { status = process(inst, s.frames, s.in, stereo); });
        ASSERT_EQ(status, CLAP_PROCESS_CONTINUE) << "at sample " << s.at;
        s.in.clear();
        ++s.processed_blocks;
        for (uint32_t i = 0; i < s.frames; ++i) {
            for (float v : {left_[i], stereo ? right_[i] : 0.0f}) {
                s.finite = s.finite && std::isfinite(v);
                s.peak = std::max(s.peak, std::fabs(v));
            }
        }
        // Samples rendered so far; it ends the session and stamps failure messages.
        s.at += s.frames;
    }

    // The steps. inst_ is the instance of the running session.
    void load_first_patch(BusySession& s) { load(s, s.blob_a); }
    void load_second_patch(BusySession& s) { load(s, s.blob_b); }
    // A main-thread state load, not counted; ASSERT here returns only from this helper, which the
    // test's HasFatalFailure check catches.
    void load(BusySession& s, const std::vector<uint8_t>& blob) {
        ASSERT_TRUE(load_state(*inst_, blob)) << "at sample " << s.at;
        ++s.loads;
    }

    // stop_processing and start_processing must both be free of counted calls.
    void restart_processing(BusySession& s) {
        counted(s, [&] {
            (*inst_)->stop_processing(inst_->plugin());
            (void)(*inst_)->start_processing(inst_->plugin());
        });
    }

    void audio_thread_flush(BusySession& s) {
        // 40 values for ids at steps of 7 through the table, plus a note-on and a pedal release,
        // all at frame 0, go to flush on the audio thread.
        for (uint32_t k = 0; k < 40; ++k)
            s.in.param_value(0, rows_[(k * 7) % kParamCount].id,
                             rows_[(k * 7) % kParamCount].at(s.unit(s.rng)));
        s.in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, 60, 0.9);
        s.in.midi(0, 0, 0xB0, 64, 0);
        counted(s, [&] { params_->flush(inst_->plugin(), s.in.list(), &sink_.list); });
        s.in.clear();
    }

    // A call with no audio ports (events only) and one with 64-bit buffers only, which fails:
    // neither may allocate, lock or log.
    void calls_without_float_buffers(BusySession& s) {
        // The same event list serves both calls: the first has no audio outputs, and the second
        // adds a 64-bit-only output.
        s.in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, 72, 0.8);
        s.in.param_value(0, id("Filter Enable"), s.filter_on ? 1 : 0);
        std::vector<double> wide(64);
        double* wide_ptrs[] = {wide.data(), wide.data()};
        clap_audio_buffer_t wide_out{};
        wide_out.data64 = wide_ptrs;
        wide_out.channel_count = 2;
        clap_process_t p{};
        // -1 is the CLAP value for an unknown steady time.
        p.steady_time = -1;
        p.frames_count = 64;
        p.in_events = s.in.list();
        p.out_events = &sink_.list;
        // Each status starts at the value it must not end with, so the checks prove both calls
        // ran.
        clap_process_status no_ports = CLAP_PROCESS_ERROR, only_64 = CLAP_PROCESS_CONTINUE;
        host.clear_calls();
        counted(s, [&] {
            no_ports = (*inst_)->process(inst_->plugin(), &p);
            p.audio_outputs = &wide_out;
            p.audio_outputs_count = 1;
            only_64 = (*inst_)->process(inst_->plugin(), &p);
        });
        EXPECT_EQ(no_ports, CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(only_64, CLAP_PROCESS_ERROR);
        // Clearing the calls first means any host callback made during the two calls, such as a
        // log line, shows up here.
        EXPECT_TRUE(host.calls().empty()) << host.calls().front().what;
        s.in.clear();
    }

    // A storm: one block carrying thousands of value events and 128 note pairs.
    void event_storm(BusySession& s) {
        // 3000 value events at frames k×256/3000, rising from 0 to 255, then 128 note-ons and 128
        // note-offs all at frame 255, in one 256-frame block.
        for (uint32_t k = 0; k < 3000; ++k) {
            const ParamRow& r = rows_[k % kParamCount];
            if (!s.scripted[k % kParamCount])
                s.in.param_value(k * 256 / 3000, r.id, r.at(s.unit(s.rng)));
        }
        for (int16_t key = 0; key < 128; ++key) {
            s.in.note(CLAP_EVENT_NOTE_ON, 255, 0, 0, key, 1.0);
            // Note-off for 127-key, so the storm releases keys other than the one just started.
            s.in.note(CLAP_EVENT_NOTE_OFF, 255, 0, 0, static_cast<int16_t>(127 - key), 0.0);
        }
        clap_process_status status = CLAP_PROCESS_ERROR;
        counted(s, [&] { status = process(*inst_, 256, s.in); });
        EXPECT_EQ(status, CLAP_PROCESS_CONTINUE);
        s.in.clear();
    }

    void reset_instance(BusySession& s) {
        // reset must not allocate or lock either.
        counted(s, [&] { (*inst_)->reset(inst_->plugin()); });
    }

  protected:
    // Set by the test before any step runs; the step functions reach the instance only through it.
    clap_test::PluginInstance* inst_ = nullptr;
};

// Three seconds of varied block sizes and dense traffic, with timed steps in between. Only the
// process calls and the audio-thread steps are counted; the state loads run uncounted on the main
// thread.
TEST_F(RealtimeBusy, BusySessionMakesNoAllocatorOrLockCalls) {
    inst_ = &start();
    ASSERT_FALSE(HasFailure());
    BusySession s;
    begin(s);

    // State loads on the main thread between two blocks, with notes sounding, and the other
    // audio-thread entry points, mid-session; in time order.
    const Step steps[] = {
        {0.6, Step::BeforeProcess, "first state load", &RealtimeBusy::load_first_patch},
        {0.8, Step::AfterProcess, "stop and start processing", &RealtimeBusy::restart_processing},
        {1.2, Step::AfterProcess, "flush on the audio thread", &RealtimeBusy::audio_thread_flush},
        {1.6, Step::BeforeProcess, "second state load", &RealtimeBusy::load_second_patch},
        {2.0, Step::AfterProcess, "calls without float buffers",
         &RealtimeBusy::calls_without_float_buffers},
        {2.2, Step::AfterProcess, "event storm", &RealtimeBusy::event_storm},
        {2.6, Step::AfterProcess, "reset", &RealtimeBusy::reset_instance},
    };
    std::vector<bool> done(std::size(steps), false);
    // Runs each due step exactly once, at the first boundary where t has reached its time.
    // BeforeProcess steps run after the block's traffic is queued, so a load meets pending events.
    auto run_due = [&](Step::When when) {
        for (std::size_t k = 0; k < std::size(steps); ++k) {
            if (done[k] || steps[k].when != when || s.t < steps[k].at) continue;
            done[k] = true;
            SCOPED_TRACE(steps[k].what);
            (this->*steps[k].run)(s);
        }
    };

    // The planted call is seen on such a thread too.
    const AudioCalls planted = on_audio_thread([] {
        // Confirms that counting works on a freshly made thread: one malloc and one free.
        void* p = malloc(32);
        keep(p);
        free(p);
    });
    ASSERT_EQ(planted.calls, 2) << planted.what;

    // The twelve block sizes sum to 4889 frames, so 144000 frames take 29 full cycles plus six
    // blocks: 354 blocks in all.
    constexpr uint64_t kTotal = 3 * kRate;  // three seconds
    for (; s.at < kTotal; ++s.block) {
        s.frames = kBlockSizes[s.block % std::size(kBlockSizes)];
        s.t = static_cast<double>(s.at) / kRate;
        queue_block_traffic(s);
        run_due(Step::BeforeProcess);
        // A fatal failure inside a step or helper returns only from that helper; this stops the
        // loop instead of running on.
        ASSERT_FALSE(HasFatalFailure());
        process_block(*inst_, s);
        ASSERT_FALSE(HasFatalFailure());
        run_due(Step::AfterProcess);
    }
    // Both state-load steps must have run once each.
    EXPECT_EQ(s.loads, 2);
    for (std::size_t k = 0; k < std::size(steps); ++k) EXPECT_TRUE(done[k]) << steps[k].what;
    EXPECT_TRUE(s.finite);
    // The session made sound and the limiter held it within full scale.
    EXPECT_GT(s.peak, 0.05f);
    EXPECT_LE(s.peak, 1.0f);
    // About 354 blocks run; more than 300 confirms the session did not end early.
    EXPECT_GT(s.processed_blocks, 300);
}

// The main thread loads and saves state and reads values while the audio thread plays: the
// audio thread still makes no counted call, however the two interleave.
TEST_F(RealtimeBusy, MainThreadTrafficDuringProcessingCostsTheAudioThreadNothing) {
    auto& inst = start();
    ASSERT_FALSE(HasFailure());
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::vector<uint8_t>> blobs;
    for (int b = 0; b < 2; ++b) {
        std::vector<double> v(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) v[i] = rows_[i].at(unit(rng));
        // The limiter is forced on in both patches, and skipped in automation below, so the peak
        // can be held to full scale.
        v[index("Limiter")] = 1.0;
        blobs.push_back(state_blob(v));
    }
    // Four event lists, built before the audio thread starts.
    std::array<InputEvents, 4> lists;
    // Each list carries 16 values at frames 0 to 240, a note-on at 100 for key 48+7k, and a
    // note-off at 200 for the key that list (k+2) mod 4 starts. For example, list 0 releases 62.
    for (std::size_t k = 0; k < lists.size(); ++k) {
        for (uint32_t e = 0; e < 16; ++e) {
            const ParamRow& r = rows_[(k * 16 + e) * 5 % kParamCount];
            if (r.id != id("Limiter")) lists[k].param_value(e * 16, r.id, r.at(unit(rng)));
        }
        lists[k].note(CLAP_EVENT_NOTE_ON, 100, 0, 0, static_cast<int16_t>(48 + 7 * k), 0.8);
        lists[k].note(CLAP_EVENT_NOTE_OFF, 200, 0, 0, static_cast<int16_t>(48 + 7 * ((k + 2) % 4)),
                      0.0);
    }
    transport_.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    transport_.tempo = 120.0;

    // Set by the audio thread when its 400 blocks are done; it ends the main thread's loop.
    std::atomic<bool> done{false};
    AudioCalls audio_calls;
    bool all_continue = true;
    float peak = 0.0f;
    // 400 blocks of 256 frames, counted on this thread only, since g_counting is thread_local and
    // stays false on the main thread.
    std::thread audio([&] {
        clear_counts();
        g_counting = true;
        for (int block = 0; block < 400; ++block) {
            all_continue =
                all_continue && process(inst, 256, lists[block % 4]) == CLAP_PROCESS_CONTINUE;
            for (uint32_t i = 0; i < 256; ++i)
                peak = std::max({peak, std::fabs(left_[i]), std::fabs(right_[i])});
        }
        g_counting = false;
        audio_calls.calls = g_calls;
        if (g_calls != 0) audio_calls.what = describe_counts();
        done.store(true);
    });
    int loads = 0;
    // Loads alternate between the two patches, each followed by a save and a read of every
    // parameter, for as long as the audio thread runs.
    while (!done.load()) {
        EXPECT_TRUE(load_state(inst, blobs[loads % 2]));
        ++loads;
        EXPECT_TRUE(inst.save_state().has_value());
        for (const ParamRow& r : rows_) {
            double v = 0.0;
            EXPECT_TRUE(params_->get_value(inst.plugin(), r.id, &v));
        }
    }
    audio.join();
    std::cout << loads << " state loads and saves while the audio thread played\n";
    EXPECT_EQ(audio_calls.calls, 0) << audio_calls.what;
    EXPECT_TRUE(all_continue);
    // More than two loads shows that the main thread's traffic really overlapped the audio
    // thread's processing.
    EXPECT_GT(loads, 2);
    EXPECT_GT(peak, 0.0f);
    EXPECT_LE(peak, 1.0f);
}

}  // namespace
}  // namespace ostrel::testing
