#include "ostrel/engine/matrix/coherence.h"

#include "ostrel/engine/matrix/matrix_config.h"

namespace ostrel::engine {

namespace {

// Rate class of a source: 0 global, 1 per voice, 2 per lane (list values 1..11).
int source_class(int source) noexcept {
    switch (source) {
        case 1:  // LFO 1
        case 5:  // Mod Wheel
        case 6:  // Aftertouch
            return 0;
        case 3:  // Pitch EG
        case 4:  // Mod Env
        case 7:  // Velocity
        case 8:  // Key
            return 1;
        default:  // LFO 2, Voice Idx, Voice Spread, Voice Rand
            return 2;
    }
}

// Rate class of a destination: 0 global, 1 per voice, 2 per lane (list values 1..51).
int dest_class(int dest) noexcept {
    switch (dest - 1) {
        case MatrixDestRow::lfo1_rate:
        case MatrixDestRow::delay_mix:
        case MatrixDestRow::reverb_mix:
            return 0;
        case MatrixDestRow::lfo2_rate:
        case MatrixDestRow::stack_detune:
        case MatrixDestRow::stack_spread:
        case MatrixDestRow::cutoff:
        case MatrixDestRow::resonance:
        case MatrixDestRow::filter_drive:
        case MatrixDestRow::mod_env_rate:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

std::uint8_t coherence(int source, int dest) noexcept {
    if (source < 1 || source > MatrixConfig::sources) return Coherence::fine;
    if (dest < 1 || dest > MatrixConfig::dest_rows) return Coherence::fine;
    const int row = dest - 1;
    if ((source == 2 && row == MatrixDestRow::lfo2_rate) ||
        (source == 1 && row == MatrixDestRow::lfo1_rate)) {
        return Coherence::self_rate;
    }
    if (source == 9 && (row == MatrixDestRow::delay_mix || row == MatrixDestRow::reverb_mix ||
                        row == MatrixDestRow::cutoff || row == MatrixDestRow::resonance ||
                        row == MatrixDestRow::filter_drive)) {
        return Coherence::voice_idx_shared;
    }
    return dest_class(dest) < source_class(source) ? Coherence::collapsed : Coherence::fine;
}

}  // namespace ostrel::engine
