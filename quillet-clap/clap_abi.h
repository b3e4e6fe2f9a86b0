/*
 * Declares the C records through which a host and this plug-in call each other, all as plain data
 * plus function pointers. The host reaches the plug-in through the entry record's get_factory,
 * asks the plug-in factory for a clap_plugin_t, and then drives the instance through that record.
 * Each side asks the other for extension tables by id string through get_extension. Each audio
 * block travels in a clap_process_t that holds the buffer records and the input and output event
 * lists, and every event in those lists begins with clap_event_header_t.
 */
#pragma once
// Our declarations of the part of the CLAP 1.2.2 C ABI this framework speaks: entry, plug-in
// factory, descriptor, plug-in and host records, events and event lists, the process record,
// the preset-discovery factory, and the extensions offered by the plug-in ("clap.params",
// "clap.state", "clap.gui", "clap.note-ports", "clap.audio-ports", "clap.latency",
// "clap.timer-support", "clap.preset-load") and used on the host ("clap.params", "clap.gui",
// "clap.timer-support", "clap.log", "clap.preset-load").
//
// Every record keeps the standard's field order and C layout, so a host or plug-in compiled
// against the standard's own headers interoperates with ours; the static_asserts at the end pin
// sizes and offsets for x86-64 Linux (LP64, System V).

#include <cstddef>
#include <cstdint>

namespace quillet::clap {

extern "C" {

// ---------------------------------------------------------------------------------------------
// Basic types

using clap_id = uint32_t;
// The largest uint32_t value, used where no id applies.
inline constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;

// Fixed-point song positions: beats and seconds scaled by 2^31.
using clap_beattime = int64_t;
using clap_sectime = int64_t;
// One beat or one second is 2^31 units, so 1.5 beats is stored as 3221225472. A signed 64-bit
// value then covers about plus or minus 2^32 beats or seconds.
inline constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t{1} << 31;
inline constexpr int64_t CLAP_SECTIME_FACTOR = int64_t{1} << 31;

// Sizes of the fixed character arrays, terminating NUL included.
inline constexpr std::size_t CLAP_NAME_SIZE = 256;
// CLAP_NAME_SIZE above and this size both include the NUL, so a name holds at most 255 characters
// and a path at most 1023.
inline constexpr std::size_t CLAP_PATH_SIZE = 1024;

// Three 4-byte fields with no padding make 12 bytes. A record that begins with one therefore
// places its next pointer at offset 16 on this target.
struct clap_version_t {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

inline constexpr clap_version_t CLAP_VERSION = {1, 2, 2};

// ---------------------------------------------------------------------------------------------
// Events

struct clap_event_header_t {
    // Every event starts with these 16 bytes. size lets a reader copy or step over an event
    // without knowing its type, and type is read together with space_id.
    uint32_t size;      // whole event in bytes, header included
    uint32_t time;      // sample offset inside the block
    uint16_t space_id;  // 0: the core event space
    uint16_t type;
    uint32_t flags;  // CLAP_EVENT_IS_LIVE, CLAP_EVENT_DONT_RECORD
};

inline constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// Bits for clap_event_header_t::flags, combined by OR: a live event that must not be recorded
// carries 1 | 2 = 3.
enum : uint32_t {
    CLAP_EVENT_IS_LIVE = 1u << 0,
    CLAP_EVENT_DONT_RECORD = 1u << 1,
};

// Event type codes of the core space; a type value means one of these only when space_id is
// CLAP_CORE_EVENT_SPACE_ID.
enum : uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// Note on, off, choke and end. -1 in port, channel or key is a wildcard.
struct clap_event_note_t {
    // After the 16-byte header, note_id sits at 16 and the three int16_t fields at 20, 22 and 24.
    // Six padding bytes then align the double velocity at 32, giving 40 bytes.
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;  // 0..15
    int16_t key;      // 0..127
    double velocity;  // 0..1
};

struct clap_event_param_value_t {
    clap_event_header_t header;
    // param_id ends at 20, so 4 padding bytes put the cookie pointer at 24. The int16_t fields end
    // at 42, and value is aligned to 48, for 56 bytes in all.
    clap_id param_id;
    // An opaque pointer carried next to the id; clap_param_info_t has a cookie field of the same
    // type.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;  // plain value in the parameter's own units
};

struct clap_event_param_mod_t {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    // Matches clap_event_param_value_t field for field, so amount sits at the same offset, 48.
    double amount;
};

struct clap_event_param_gesture_t {
    clap_event_header_t header;
    // Header plus one 4-byte id and nothing wider than 4 bytes, so 20 bytes with no tail padding.
    clap_id param_id;
};

// Bits for clap_event_transport_t::flags, combined by OR: a playing transport that reports tempo
// and beat positions carries 1 | 2 | 16 = 19.
enum : uint32_t {
    CLAP_TRANSPORT_HAS_TEMPO = 1u << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1u << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1u << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7,
};

struct clap_event_transport_t {
    clap_event_header_t header;
    // flags ends at 20 and is padded to 24 so the 64-bit fields align. The nine 8-byte fields run
    // from 24 to 96, and bar_number and the two uint16_t fields then fill 96 to 104 exactly.
    uint32_t flags;
    // A song position of 8 beats is stored as 8 * 2^31 = 17179869184.
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;      // beats per minute
    double tempo_inc;  // per sample, until the next transport event
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

struct clap_event_midi_t {
    clap_event_header_t header;
    // port_index sits at 16 and the three bytes at 18 to 21. The header's 4-byte alignment pads
    // the record to 24.
    uint16_t port_index;
    uint8_t data[3];
};

struct clap_event_midi_sysex_t {
    clap_event_header_t header;
    uint16_t port_index;
    // The message bytes are not inside the event. buffer points to size bytes held elsewhere, so
    // the event stays 40 bytes whatever the message length.
    const uint8_t* buffer;
    uint32_t size;
};

struct clap_input_events_t {
    void* ctx;
    // A host-built list read by index: valid indices run from 0 to size() - 1. get returns the
    // header, and the full event is reached by its type.
    uint32_t (*size)(const clap_input_events_t* list);
    const clap_event_header_t* (*get)(const clap_input_events_t* list, uint32_t index);
};

struct clap_output_events_t {
    void* ctx;
    // Copies the event; false when the host could not take it.
    bool (*try_push)(const clap_output_events_t* list, const clap_event_header_t* event);
};

// ---------------------------------------------------------------------------------------------
// Audio buffers and the process record

struct clap_audio_buffer_t {
    float** data32;  // either data32 or data64 is set
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // The two pointers fill bytes 0 to 16, so channel_count sits at 16, latency at 20 and the
    // 8-byte mask at 24, for 32 bytes.
    uint64_t constant_mask;
};

// Values returned from process. They are carried as plain int32_t through clap_process_status. 0
// is what Clap::process returns when inactive or given a null record.
enum : int32_t {
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};
using clap_process_status = int32_t;

// steady_time fills bytes 0 to 8 and frames_count 8 to 12. Four padding bytes align the transport
// pointer at 16, and the pointers and the two counts then run to 64.
struct clap_process_t {
    int64_t steady_time;  // -1 when unknown
    uint32_t frames_count;
    const clap_event_transport_t* transport;  // null for a free-running host
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    // Lengths of the arrays above: audio_inputs points to audio_inputs_count records, and
    // audio_outputs to audio_outputs_count records.
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
};

// ---------------------------------------------------------------------------------------------
// Host, descriptor, plug-in, factory, entry

struct clap_host_t {
    // The 12-byte version is followed by 4 padding bytes. host_data therefore sits at 16, and the
    // nine pointers from host_data on end at 88.
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Returns the host's table for an id such as CLAP_EXT_LOG, or null. The caller reads the
    // result as the matching record, clap_host_log_t for that id.
    const void* (*get_extension)(const clap_host_t* host, const char* extension_id);
    void (*request_restart)(const clap_host_t* host);
    void (*request_process)(const clap_host_t* host);
    void (*request_callback)(const clap_host_t* host);
};

struct clap_plugin_descriptor_t {
    clap_version_t clap_version;
    // As in the host record, padding after the version puts id at 16. features is the ninth
    // pointer, at 80, and the record ends at 88.
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // null-terminated list
};

// Two data pointers come first, then ten callbacks of 8 bytes each. init sits at 16, process at 72
// and on_main_thread at 88, for 96 bytes. Clap fills the record in this order.
struct clap_plugin_t {
    const clap_plugin_descriptor_t* desc;
    // Opaque to the host; Clap stores itself here and reads it back in Clap::from.
    void* plugin_data;
    bool (*init)(const clap_plugin_t* plugin);
    void (*destroy)(const clap_plugin_t* plugin);
    // Clap::c_activate ignores both frame counts and passes only the sample rate on.
    bool (*activate)(const clap_plugin_t* plugin, double sample_rate, uint32_t min_frames_count,
                     uint32_t max_frames_count);
    void (*deactivate)(const clap_plugin_t* plugin);
    bool (*start_processing)(const clap_plugin_t* plugin);
    void (*stop_processing)(const clap_plugin_t* plugin);
    void (*reset)(const clap_plugin_t* plugin);
    clap_process_status (*process)(const clap_plugin_t* plugin, const clap_process_t* process);
    const void* (*get_extension)(const clap_plugin_t* plugin, const char* id);
    void (*on_main_thread)(const clap_plugin_t* plugin);
};

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

struct clap_plugin_factory_t {
    uint32_t (*get_plugin_count)(const clap_plugin_factory_t* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor)(const clap_plugin_factory_t* factory,
                                                             uint32_t index);
    // plugin_id selects the plug-in by the id string a descriptor carries. get_plugin_descriptor
    // takes indices from 0 to get_plugin_count() - 1.
    const clap_plugin_t* (*create_plugin)(const clap_plugin_factory_t* factory,
                                          const clap_host_t* host, const char* plugin_id);
};

// init receives the plug-in's path, and get_factory hands out a factory table by an id such as
// CLAP_PLUGIN_FACTORY_ID. The 12-byte version plus padding puts init at 16.
struct clap_plugin_entry_t {
    clap_version_t clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    const void* (*get_factory)(const char* factory_id);
};

// ---------------------------------------------------------------------------------------------
// "clap.audio-ports"

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

// Port flags, combined by OR: a main port that accepts 64-bit samples carries 1 | 2 = 3.
enum : uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};

// name is a 256-byte array starting at 4, so flags falls at 260 and channel_count at 264. Four
// padding bytes align port_type to 272, and in_place_pair ends at 284, padded to 288.
struct clap_audio_port_info_t {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports_t {
    uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input,
                clap_audio_port_info_t* info);
};

// ---------------------------------------------------------------------------------------------
// "clap.note-ports"

inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

// Dialect bits: supported_dialects may hold several and preferred_dialect names one, for example
// supported 1 | 2 = 3 with preferred 1.
enum : uint32_t {
    CLAP_NOTE_DIALECT_CLAP = 1u << 0,
    CLAP_NOTE_DIALECT_MIDI = 1u << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1u << 3,
};

// Only 4-byte fields and a char array, so name begins at 12 and the record is 12 + 256 = 268 bytes
// with no tail padding.
struct clap_note_port_info_t {
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
};

struct clap_plugin_note_ports_t {
    uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input,
                clap_note_port_info_t* info);
};

// ---------------------------------------------------------------------------------------------
// "clap.latency"

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

struct clap_plugin_latency_t {
    uint32_t (*get)(const clap_plugin_t* plugin);  // samples
};

// ---------------------------------------------------------------------------------------------
// "clap.params"

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

// Parameter flags, combined by OR: an automatable, modulatable parameter carries 32 | 1024 = 1056.
enum : uint32_t {
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
    CLAP_PARAM_IS_ENUM = 1u << 16,
};

// id and flags fill the first 8 bytes, so cookie needs no padding. name runs from 16 to 272,
// module from 272 to 1296, and the three doubles from 1296 to 1320.
struct clap_param_info_t {
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    // The range and default of the plain value, in the same units as
    // clap_event_param_value_t::value.
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params_t {
    uint32_t (*count)(const clap_plugin_t* plugin);
    bool (*get_info)(const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* info);
    bool (*get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    bool (*value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value,
                          char* out_buffer, uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* text,
                          double* out_value);
    // flush takes the same two event-list records as clap_process_t, but no audio buffers or frame
    // count.
    void (*flush)(const clap_plugin_t* plugin, const clap_input_events_t* in,
                  const clap_output_events_t* out);
};

// Rescan flags, combined by OR: values and text together are 1 | 2 = 3.
enum : uint32_t {
    CLAP_PARAM_RESCAN_VALUES = 1u << 0,
    CLAP_PARAM_RESCAN_TEXT = 1u << 1,
    CLAP_PARAM_RESCAN_INFO = 1u << 2,
    CLAP_PARAM_RESCAN_ALL = 1u << 3,
};

// Flags that clap_host_params_t::clear takes, together with one parameter id.
enum : uint32_t {
    CLAP_PARAM_CLEAR_ALL = 1u << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1u << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1u << 2,
};

struct clap_host_params_t {
    void (*rescan)(const clap_host_t* host, uint32_t flags);
    void (*clear)(const clap_host_t* host, clap_id param_id, uint32_t flags);
    void (*request_flush)(const clap_host_t* host);
};

// ---------------------------------------------------------------------------------------------
// "clap.state"

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

// A read may return fewer bytes than asked, so a reader loops until it has all it needs or sees 0
// or -1.
struct clap_istream_t {
    void* ctx;
    // Bytes read; 0 at end of stream, -1 on error.
    int64_t (*read)(const clap_istream_t* stream, void* buffer, uint64_t size);
};

// A write may likewise take fewer bytes than offered, so a writer repeats with the rest until done
// or until -1.
struct clap_ostream_t {
    void* ctx;
    // Bytes written; -1 on error.
    int64_t (*write)(const clap_ostream_t* stream, const void* buffer, uint64_t size);
};

struct clap_plugin_state_t {
    bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
};

// The host's side: the plug-in tells it that its state changed in a way the host cannot see
// from parameter events (a preset loaded in the editor), so the project needs saving.
// [main-thread]
struct clap_host_state_t {
    void (*mark_dirty)(const clap_host_t* host);
};

// ---------------------------------------------------------------------------------------------
// "clap.gui"

inline constexpr char CLAP_EXT_GUI[] = "clap.gui";
// The only window API named here; clap_window_t::x11 carries the window for it.
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";

// An api pointer, then a union whose widest member is 8 bytes, gives 16 bytes. unsigned long x11
// is 8 bytes on LP64, which this size check relies on.
struct clap_window_t {
    const char* api;
    union {
        void* cocoa;
        void* uikit;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

// Three bools sit at 0, 1 and 2, followed by one padding byte. The two uint32_t fields follow at 4
// and 8, for 12 bytes. A 16:9 ratio is aspect_ratio_width 16 and aspect_ratio_height 9.
struct clap_gui_resize_hints_t {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

// Fifteen callbacks, asserted below as 15 * 8 bytes. get_size and adjust_size write through their
// width and height pointers.
struct clap_plugin_gui_t {
    bool (*is_api_supported)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (*create)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin_t* plugin);
    bool (*set_scale)(const clap_plugin_t* plugin, double scale);
    bool (*get_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const clap_plugin_t* plugin);
    bool (*get_resize_hints)(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    bool (*adjust_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient)(const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title)(const clap_plugin_t* plugin, const char* title);
    bool (*show)(const clap_plugin_t* plugin);
    bool (*hide)(const clap_plugin_t* plugin);
};

struct clap_host_gui_t {
    void (*resize_hints_changed)(const clap_host_t* host);
    bool (*request_resize)(const clap_host_t* host, uint32_t width, uint32_t height);
    bool (*request_show)(const clap_host_t* host);
    bool (*request_hide)(const clap_host_t* host);
    void (*closed)(const clap_host_t* host, bool was_destroyed);
};

// ---------------------------------------------------------------------------------------------
// "clap.timer-support"

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

struct clap_plugin_timer_support_t {
    void (*on_timer)(const clap_plugin_t* plugin, clap_id timer_id);
};

struct clap_host_timer_support_t {
    // register_timer writes the new id through timer_id. That id later arrives in
    // clap_plugin_timer_support_t::on_timer and is the one passed to unregister_timer.
    bool (*register_timer)(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host_t* host, clap_id timer_id);
};

// ---------------------------------------------------------------------------------------------
// "clap.posix-fd-support": the host watches a file descriptor in its own event loop and calls
// the plug-in on its main thread when it is ready. Level-triggered.

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

// Readiness bits, combined by OR: watching for reading and errors is 1 | 4 = 5.
enum : uint32_t {
    CLAP_POSIX_FD_READ = 1u << 0,
    CLAP_POSIX_FD_WRITE = 1u << 1,
    CLAP_POSIX_FD_ERROR = 1u << 2,
};
using clap_posix_fd_flags_t = uint32_t;

struct clap_plugin_posix_fd_support_t {
    void (*on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
};

struct clap_host_posix_fd_support_t {
    bool (*register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*unregister_fd)(const clap_host_t* host, int fd);
};

// One callback pointer on the plug-in side and three on the host side.
static_assert(sizeof(clap_plugin_posix_fd_support_t) == 8);
static_assert(sizeof(clap_host_posix_fd_support_t) == 24);

// ---------------------------------------------------------------------------------------------
// "clap.log" (host side)

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

// Severities rise from debug to fatal. Values 5 and 6 are not further severities but mark a
// misbehaving host or plug-in.
enum : int32_t {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
using clap_log_severity = int32_t;

struct clap_host_log_t {
    void (*log)(const clap_host_t* host, clap_log_severity severity, const char* msg);
};

// ---------------------------------------------------------------------------------------------
// Timestamps and plug-in ids across plug-in formats

// Seconds since the Unix epoch.
using clap_timestamp_t = uint64_t;
// 0 marks a missing timestamp, not the epoch itself.
inline constexpr clap_timestamp_t CLAP_TIMESTAMP_UNKNOWN = 0;

// Two string pointers, with id at 8, for 16 bytes.
struct clap_universal_plugin_id_t {
    const char* abi;  // lower case: "clap", "vst3", ...
    const char* id;   // for "clap", the plug-in id
};

// ---------------------------------------------------------------------------------------------
// The preset-discovery factory: a host indexes a plug-in's presets without an instance. Every
// factory call is thread-safe; a provider and the indexer it is given are not.

inline constexpr char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
// The older id under which hosts may still ask for the same factory.
inline constexpr char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] =
    "clap.preset-discovery-factory/draft-2";

// The same kind value goes to get_metadata and to clap_plugin_preset_load_t::from_location, so a
// location a provider reported can be passed back unchanged.
enum : uint32_t {
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,    // location: a file or folder path
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,  // inside the plug-in; location is null
};

// Content flags, combined by OR: factory content marked as a favorite is 1 | 8 = 9.
enum : uint32_t {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1u << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1u << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1u << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1u << 3,
};

// The host's receiver of one get_metadata call. begin_preset opens each preset; the calls
// after it describe that preset. A false from begin_preset means: stop reporting.
struct clap_preset_discovery_metadata_receiver_t {
    void* receiver_data;
    // on_error carries an operating-system error code next to a message, as
    // clap_host_preset_load_t::on_error does.
    void (*on_error)(const clap_preset_discovery_metadata_receiver_t* receiver, int32_t os_error,
                     const char* error_message);
    bool (*begin_preset)(const clap_preset_discovery_metadata_receiver_t* receiver,
                         const char* name, const char* load_key);
    void (*add_plugin_id)(const clap_preset_discovery_metadata_receiver_t* receiver,
                          const clap_universal_plugin_id_t* plugin_id);
    void (*set_soundpack_id)(const clap_preset_discovery_metadata_receiver_t* receiver,
                             const char* soundpack_id);
    void (*set_flags)(const clap_preset_discovery_metadata_receiver_t* receiver, uint32_t flags);
    void (*add_creator)(const clap_preset_discovery_metadata_receiver_t* receiver,
                        const char* creator);
    void (*set_description)(const clap_preset_discovery_metadata_receiver_t* receiver,
                            const char* description);
    // Both times are in clap_timestamp_t seconds, with CLAP_TIMESTAMP_UNKNOWN where a time is not
    // known.
    void (*set_timestamps)(const clap_preset_discovery_metadata_receiver_t* receiver,
                           clap_timestamp_t creation_time, clap_timestamp_t modification_time);
    void (*add_feature)(const clap_preset_discovery_metadata_receiver_t* receiver,
                        const char* feature);
    void (*add_extra_info)(const clap_preset_discovery_metadata_receiver_t* receiver,
                           const char* key, const char* value);
};

struct clap_preset_discovery_filetype_t {
    const char* name;
    const char* description;     // optional
    const char* file_extension;  // without the dot; empty or null matches every file
};

// flags sits at 0, then 4 padding bytes put name at 8. kind at 16 is padded the same way, so
// location lands at 24, for 32 bytes.
struct clap_preset_discovery_location_t {
    uint32_t flags;  // CLAP_PRESET_DISCOVERY_IS_*
    const char* name;
    uint32_t kind;         // CLAP_PRESET_DISCOVERY_LOCATION_*
    const char* location;  // a path for the file kind, null for the plug-in kind
};

// flags is followed by 4 padding bytes and then six string pointers from 8 to 56. The 8-byte
// release timestamp sits at 56, for 64 bytes.
struct clap_preset_discovery_soundpack_t {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp_t release_timestamp;
};

struct clap_preset_discovery_provider_descriptor_t {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;  // optional
};

// desc and provider_data fill 16 bytes. The four callbacks follow at 16, 24, 32 and 40, for 48
// bytes.
struct clap_preset_discovery_provider_t {
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;
    // Declares the file types and locations to the indexer.
    bool (*init)(const clap_preset_discovery_provider_t* provider);
    void (*destroy)(const clap_preset_discovery_provider_t* provider);
    // Reports the presets of one file (or of the plug-in, for the plug-in kind).
    bool (*get_metadata)(const clap_preset_discovery_provider_t* provider, uint32_t location_kind,
                         const char* location,
                         const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
    const void* (*get_extension)(const clap_preset_discovery_provider_t* provider,
                                 const char* extension_id);
};

// The version is padded to 16 and followed by four strings. indexer_data sits at 48 and the four
// callbacks end at 88.
struct clap_preset_discovery_indexer_t {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool (*declare_filetype)(const clap_preset_discovery_indexer_t* indexer,
                             const clap_preset_discovery_filetype_t* filetype);
    bool (*declare_location)(const clap_preset_discovery_indexer_t* indexer,
                             const clap_preset_discovery_location_t* location);
    bool (*declare_soundpack)(const clap_preset_discovery_indexer_t* indexer,
                              const clap_preset_discovery_soundpack_t* soundpack);
    const void* (*get_extension)(const clap_preset_discovery_indexer_t* indexer,
                                 const char* extension_id);
};

// get_descriptor takes indices from 0 to count() - 1. create selects a provider by provider_id.
struct clap_preset_discovery_factory_t {
    uint32_t (*count)(const clap_preset_discovery_factory_t* factory);
    const clap_preset_discovery_provider_descriptor_t* (*get_descriptor)(
        const clap_preset_discovery_factory_t* factory, uint32_t index);
    // The provider is freed by its own destroy.
    const clap_preset_discovery_provider_t* (*create)(
        const clap_preset_discovery_factory_t* factory,
        const clap_preset_discovery_indexer_t* indexer, const char* provider_id);
};

// ---------------------------------------------------------------------------------------------
// "clap.preset-load" (plug-in and host side)

inline constexpr char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
// The older id under which hosts may still ask for the same extension.
inline constexpr char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

struct clap_plugin_preset_load_t {
    // Loads the preset a discovery provider reported at this location (and, inside a container
    // such as the plug-in itself, under this load key). Main thread.
    bool (*from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                          const char* load_key);
};

struct clap_host_preset_load_t {
    // After a failed from_location; os_error 0 when no system error applies. Main thread.
    void (*on_error)(const clap_host_t* host, uint32_t location_kind, const char* location,
                     const char* load_key, int32_t os_error, const char* msg);
    // After a successful load; load_key is null unless the preset came from a container.
    void (*loaded)(const clap_host_t* host, uint32_t location_kind, const char* location,
                   const char* load_key);
};

}  // extern "C"

// ---------------------------------------------------------------------------------------------
// Layout checks for x86-64 Linux.

static_assert(sizeof(void*) == 8, "the layouts below are those of a 64-bit target");

// In C layout on this target, each primitive field is aligned to its own size, up to 8 bytes. Each
// record's size is rounded up to its widest member's alignment. For example, the header's four
// fields end at 16 with no gap.
static_assert(sizeof(clap_version_t) == 12);
static_assert(sizeof(clap_event_header_t) == 16);
static_assert(offsetof(clap_event_header_t, time) == 4);
static_assert(offsetof(clap_event_header_t, space_id) == 8);
static_assert(offsetof(clap_event_header_t, type) == 10);
static_assert(offsetof(clap_event_header_t, flags) == 12);

static_assert(sizeof(clap_event_note_t) == 40);
static_assert(offsetof(clap_event_note_t, note_id) == 16);
static_assert(offsetof(clap_event_note_t, port_index) == 20);
static_assert(offsetof(clap_event_note_t, channel) == 22);
static_assert(offsetof(clap_event_note_t, key) == 24);
static_assert(offsetof(clap_event_note_t, velocity) == 32);
static_assert(sizeof(clap_event_param_value_t) == 56);
static_assert(offsetof(clap_event_param_value_t, param_id) == 16);
static_assert(offsetof(clap_event_param_value_t, cookie) == 24);
static_assert(offsetof(clap_event_param_value_t, note_id) == 32);
static_assert(offsetof(clap_event_param_value_t, port_index) == 36);
static_assert(offsetof(clap_event_param_value_t, channel) == 38);
static_assert(offsetof(clap_event_param_value_t, key) == 40);
static_assert(offsetof(clap_event_param_value_t, value) == 48);
static_assert(sizeof(clap_event_param_mod_t) == 56);
static_assert(offsetof(clap_event_param_mod_t, amount) == 48);
static_assert(sizeof(clap_event_param_gesture_t) == 20);
static_assert(offsetof(clap_event_param_gesture_t, param_id) == 16);
static_assert(sizeof(clap_event_transport_t) == 104);
static_assert(offsetof(clap_event_transport_t, flags) == 16);
static_assert(offsetof(clap_event_transport_t, song_pos_beats) == 24);
static_assert(offsetof(clap_event_transport_t, song_pos_seconds) == 32);
static_assert(offsetof(clap_event_transport_t, tempo) == 40);
static_assert(offsetof(clap_event_transport_t, tempo_inc) == 48);
static_assert(offsetof(clap_event_transport_t, loop_start_beats) == 56);
static_assert(offsetof(clap_event_transport_t, bar_start) == 88);
static_assert(offsetof(clap_event_transport_t, bar_number) == 96);
static_assert(offsetof(clap_event_transport_t, tsig_num) == 100);
static_assert(offsetof(clap_event_transport_t, tsig_denom) == 102);
static_assert(sizeof(clap_event_midi_t) == 24);
static_assert(offsetof(clap_event_midi_t, port_index) == 16);
static_assert(offsetof(clap_event_midi_t, data) == 18);
static_assert(sizeof(clap_event_midi_sysex_t) == 40);
static_assert(offsetof(clap_event_midi_sysex_t, buffer) == 24);
static_assert(offsetof(clap_event_midi_sysex_t, size) == 32);
static_assert(sizeof(clap_input_events_t) == 24);
static_assert(sizeof(clap_output_events_t) == 16);

static_assert(sizeof(clap_audio_buffer_t) == 32);
static_assert(offsetof(clap_audio_buffer_t, channel_count) == 16);
static_assert(offsetof(clap_audio_buffer_t, latency) == 20);
static_assert(offsetof(clap_audio_buffer_t, constant_mask) == 24);
static_assert(sizeof(clap_process_t) == 64);
static_assert(offsetof(clap_process_t, frames_count) == 8);
static_assert(offsetof(clap_process_t, transport) == 16);
static_assert(offsetof(clap_process_t, audio_inputs) == 24);
static_assert(offsetof(clap_process_t, audio_outputs) == 32);
static_assert(offsetof(clap_process_t, audio_inputs_count) == 40);
static_assert(offsetof(clap_process_t, audio_outputs_count) == 44);
static_assert(offsetof(clap_process_t, in_events) == 48);
static_assert(offsetof(clap_process_t, out_events) == 56);

static_assert(sizeof(clap_host_t) == 88);
static_assert(offsetof(clap_host_t, host_data) == 16);
static_assert(offsetof(clap_host_t, get_extension) == 56);
static_assert(offsetof(clap_host_t, request_callback) == 80);
static_assert(sizeof(clap_plugin_descriptor_t) == 88);
static_assert(offsetof(clap_plugin_descriptor_t, id) == 16);
static_assert(offsetof(clap_plugin_descriptor_t, version) == 64);
static_assert(offsetof(clap_plugin_descriptor_t, features) == 80);
static_assert(sizeof(clap_plugin_t) == 96);
static_assert(offsetof(clap_plugin_t, init) == 16);
static_assert(offsetof(clap_plugin_t, process) == 72);
static_assert(offsetof(clap_plugin_t, get_extension) == 80);
static_assert(offsetof(clap_plugin_t, on_main_thread) == 88);
static_assert(sizeof(clap_plugin_factory_t) == 24);
static_assert(sizeof(clap_plugin_entry_t) == 40);
static_assert(offsetof(clap_plugin_entry_t, init) == 16);
static_assert(offsetof(clap_plugin_entry_t, get_factory) == 32);

static_assert(sizeof(clap_audio_port_info_t) == 288);
static_assert(offsetof(clap_audio_port_info_t, name) == 4);
static_assert(offsetof(clap_audio_port_info_t, flags) == 260);
static_assert(offsetof(clap_audio_port_info_t, channel_count) == 264);
static_assert(offsetof(clap_audio_port_info_t, port_type) == 272);
static_assert(offsetof(clap_audio_port_info_t, in_place_pair) == 280);
static_assert(sizeof(clap_note_port_info_t) == 268);
static_assert(offsetof(clap_note_port_info_t, name) == 12);
static_assert(sizeof(clap_param_info_t) == 1320);
static_assert(offsetof(clap_param_info_t, cookie) == 8);
static_assert(offsetof(clap_param_info_t, name) == 16);
static_assert(offsetof(clap_param_info_t, module) == 272);
static_assert(offsetof(clap_param_info_t, min_value) == 1296);
static_assert(offsetof(clap_param_info_t, default_value) == 1312);
static_assert(sizeof(clap_plugin_params_t) == 48);
static_assert(sizeof(clap_host_params_t) == 24);
static_assert(sizeof(clap_istream_t) == 16);
static_assert(sizeof(clap_ostream_t) == 16);
static_assert(sizeof(clap_plugin_state_t) == 16);
static_assert(sizeof(clap_host_state_t) == 8);
static_assert(sizeof(clap_window_t) == 16);
static_assert(sizeof(clap_gui_resize_hints_t) == 12);
// Counted as pointers rather than as a byte literal: fifteen callbacks of 8 bytes is 120.
static_assert(sizeof(clap_plugin_gui_t) == 15 * 8);
static_assert(sizeof(clap_host_gui_t) == 40);
static_assert(sizeof(clap_plugin_timer_support_t) == 8);
static_assert(sizeof(clap_host_timer_support_t) == 16);
static_assert(sizeof(clap_host_log_t) == 8);
static_assert(sizeof(clap_plugin_latency_t) == 8);
static_assert(sizeof(clap_plugin_audio_ports_t) == 16);
static_assert(sizeof(clap_plugin_note_ports_t) == 16);

static_assert(sizeof(clap_universal_plugin_id_t) == 16);
static_assert(offsetof(clap_universal_plugin_id_t, id) == 8);
// 88 bytes: receiver_data plus ten callbacks of 8 bytes each.
static_assert(sizeof(clap_preset_discovery_metadata_receiver_t) == 88);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, on_error) == 8);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, begin_preset) == 16);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, add_plugin_id) == 24);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, set_flags) == 40);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, set_description) == 56);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, set_timestamps) == 64);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, add_feature) == 72);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, add_extra_info) == 80);
static_assert(sizeof(clap_preset_discovery_filetype_t) == 24);
static_assert(offsetof(clap_preset_discovery_filetype_t, file_extension) == 16);
static_assert(sizeof(clap_preset_discovery_location_t) == 32);
static_assert(offsetof(clap_preset_discovery_location_t, name) == 8);
static_assert(offsetof(clap_preset_discovery_location_t, kind) == 16);
static_assert(offsetof(clap_preset_discovery_location_t, location) == 24);
static_assert(sizeof(clap_preset_discovery_soundpack_t) == 64);
static_assert(offsetof(clap_preset_discovery_soundpack_t, id) == 8);
static_assert(offsetof(clap_preset_discovery_soundpack_t, release_timestamp) == 56);
static_assert(sizeof(clap_preset_discovery_provider_descriptor_t) == 40);
static_assert(offsetof(clap_preset_discovery_provider_descriptor_t, id) == 16);
static_assert(offsetof(clap_preset_discovery_provider_descriptor_t, vendor) == 32);
static_assert(sizeof(clap_preset_discovery_provider_t) == 48);
static_assert(offsetof(clap_preset_discovery_provider_t, init) == 16);
static_assert(offsetof(clap_preset_discovery_provider_t, get_metadata) == 32);
static_assert(offsetof(clap_preset_discovery_provider_t, get_extension) == 40);
static_assert(sizeof(clap_preset_discovery_indexer_t) == 88);
static_assert(offsetof(clap_preset_discovery_indexer_t, name) == 16);
static_assert(offsetof(clap_preset_discovery_indexer_t, indexer_data) == 48);
static_assert(offsetof(clap_preset_discovery_indexer_t, declare_filetype) == 56);
static_assert(offsetof(clap_preset_discovery_indexer_t, declare_location) == 64);
static_assert(offsetof(clap_preset_discovery_indexer_t, get_extension) == 80);
static_assert(sizeof(clap_preset_discovery_factory_t) == 24);
// The plug-in preset-load table holds one callback and the host's holds two, so 8 and 16 bytes.
static_assert(sizeof(clap_plugin_preset_load_t) == 8);
static_assert(sizeof(clap_host_preset_load_t) == 16);

}  // namespace quillet::clap
