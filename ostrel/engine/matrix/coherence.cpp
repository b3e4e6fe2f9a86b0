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
        case MatrixRow::lfo1_rate:
        case MatrixRow::delay_mix:
        case MatrixRow::reverb_mix:
            return 0;
        case MatrixRow::lfo2_rate:
        case MatrixRow::stack_detune:
        case MatrixRow::stack_spread:
        case MatrixRow::cutoff:
        case MatrixRow::resonance:
        case MatrixRow::filter_drive:
        case MatrixRow::mod_env_rate:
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
    if ((source == 2 && row == MatrixRow::lfo2_rate) ||
        (source == 1 && row == MatrixRow::lfo1_rate)) {
        return Coherence::self_rate;
    }
    if (source == 9 &&
        (row == MatrixRow::delay_mix || row == MatrixRow::reverb_mix || row == MatrixRow::cutoff ||
         row == MatrixRow::resonance || row == MatrixRow::filter_drive)) {
        return Coherence::voice_idx_shared;
    }
    return dest_class(dest) < source_class(source) ? Coherence::collapsed : Coherence::fine;
}

}  // namespace ostrel::engine
