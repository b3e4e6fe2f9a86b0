#pragma once
// TailFx: the effects chain after the voices. Per sample, in this fixed order: 20 Hz..0.45 fs
// one-pole high-pass, dynamics (in a local 2x wrapper), phaser (in a second local 2x wrapper),
// stereo delay, reverb and master gain; then, in a separate pass over the finished block, the
// look-ahead limiter. Every effect has its own on switch whose wet mix fades in and out.
//
// Built on the main thread for one host sample rate (every buffer sized then); set_params,
// process, limit, reset and the meter run on the audio thread and never allocate.

#include <cstdint>
#include <span>

#include "tolvane-fx/dynamics_block.h"
#include "tolvane-fx/fdn_reverb.h"
#include "tolvane-fx/fx_params.h"
#include "tolvane-fx/local_2x.h"
#include "tolvane-fx/stereo_delay.h"
#include "tolvane-fx/stereo_limiter.h"
#include "tolvane-fx/stereo_phaser.h"

namespace tolvane::fx {

class TailFx {
  public:
    explicit TailFx(double fs);

    // Once per block, before process. Uses params.quality_high for the phaser's 2x rate.
    void set_params(const FxParams& params) noexcept;
    // The same with the Quality flag given separately (it overrides params.quality_high).
    void set_params(const FxParams& params, bool quality_high) noexcept;

    // The AVX2 forms of the FIR kernels of the dynamics' and phaser's 2x paths when on (only
    // where the CPU runs AVX2 and FMA); the output differs by float rounding. Main thread, before
    // processing.
    void use_wide_kernels(bool on) noexcept {
        dyn_.use_wide_kernels(on);
        phaser_.use_wide_kernels(on);
    }

    // Delay or reverb parameters alone, e.g. with the mix raised by modulation for this block.
    void set_delay_params(const DelayParams& p) noexcept;
    void set_reverb_params(const ReverbParams& p) noexcept;
    // Host tempo (beats per minute) for the synced delay time; takes effect at once with the
    // delay parameters of the last set_params.
    void set_tempo(float bpm) noexcept;

    // Runs the chain over n = the shortest of the four spans. The high-pass filter works in
    // place on the inputs; the result goes to the outputs.
    void process(std::span<float> in_left, std::span<float> in_right, std::span<float> out_left,
                 std::span<float> out_right) noexcept;

    // Look-ahead limiter in place on the outputs of process, crossfaded over about 10 ms when
    // `enabled` changes.
    void limit(bool enabled, std::span<float> left, std::span<float> right) noexcept;

    // Clears every effect state and first-call flag; the master gain is left alone.
    void reset() noexcept;

    // Sets the master gain at once (no ramp) from a volume in dB (-60..+6).
    void set_master_gain_direct(float volume_db) noexcept;
    float master_gain() const noexcept { return gain_; }

    // Gain reduction in dB since the previous call (0 or negative), 20 log10 of the lowest
    // limiter gain; the meter then starts again at 1.
    float take_gain_reduction_db() noexcept;

    // Read access for the engine's diagnostics and the tests.
    const StereoDelay& delay() const noexcept { return delay_; }
    const FdnReverb& reverb() const noexcept { return reverb_; }
    const Local2x<DynamicsBlock>& dynamics() const noexcept { return dyn_; }
    const Local2x<StereoPhaser>& phaser() const noexcept { return phaser_; }
    const StereoLimiter& limiter() const noexcept { return limiter_; }
    float limiter_mix() const noexcept { return lim_mix_; }
    double sample_rate() const noexcept { return fs_; }

    static float master_target_for(float volume_db) noexcept;

  private:
    double fs_;
    StereoLimiter limiter_;
    float lim_mix_ = 0.0f;
    float lim_target_ = 0.0f;
    float k_lim_;
    bool lim_initialised_ = false;
    bool lim_active_ = false;

    FdnReverb reverb_;
    StereoDelay delay_;
    Local2x<DynamicsBlock> dyn_;
    Local2x<StereoPhaser> phaser_;

    float hp_g_;
    float hp_s_[2] = {0.0f, 0.0f};

    float gain_ = 0.1f;  // master gain, linear
    float gain_target_ = 0.1f;
    float k_gain_;

    DelayParams last_delay_{};
};

}  // namespace tolvane::fx
