#pragma once
// The synthesizer's live readouts, editor widgets fed from the editor state's telemetry and
// values: the limiter's gain-reduction bar (GrMeter), the "CAR" / "MOD" tag beside each
// operator row (Role), the one-line LCD of an operator's frequency setting (Readout) and the
// oscilloscope LCD (ScopeLcd). Made per editor view; main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quillet-core/lcd_bitmap.h"
#include "quillet-core/lcd_style.h"
#include "quillet-core/meter.h"
#include "quillet/editor_widget.h"

namespace ostrel {

// The meter look of the synthesizer's output meter and every live meter record.
quillet::MeterConfig readout_meter_config();

// The limiter's gain reduction (engine value 0, dB, 0 or negative) as a bar hanging from the
// top of the control; it rises at once and falls at 60 dB per second.
class GrMeter final : public quillet::EditorWidget {
  public:
    bool update(quillet::EditorState& state) override;
    void draw(quillet::Canvas& target, const quillet::Rect& rect,
              const quillet::Transform& t) override;
    float shown_db() const { return shown_; }

  private:
    std::optional<double> previous_ms_;
    float displayed_ = 0.0f;  // dB of reduction, 0 or more
    float shown_ = 0.0f;      // the value last reported for drawing
};

// "CAR" or "MOD" for an operator, by the current algorithm's carrier mask.
class Role final : public quillet::EditorWidget {
  public:
    enum class Kind : uint8_t { Unknown, Modulator, Carrier };
    explicit Role(int op) : op_(op) {}
    bool update(quillet::EditorState& state) override;
    void draw(quillet::Canvas& target, const quillet::Rect& rect,
              const quillet::Transform& t) override;
    Kind role() const { return role_; }

  private:
    int op_;
    Kind role_ = Kind::Unknown;
};

// Operator k's (1..6) frequency setting: ("FIXED " and the fixed frequency, "") in Fixed mode,
// else ("{num}/{denom} {fine}", "{detune}c").
std::pair<std::string, std::string> op_readout(std::span<const float> values, int k);

class Readout final : public quillet::EditorWidget {
  public:
    static constexpr uint16_t kWidth = 116, kHeight = 10;
    explicit Readout(int op, quillet::LcdStyle style = {}) : op_(op), style_(style) {}
    bool update(quillet::EditorState& state) override;
    void draw(quillet::Canvas& target, const quillet::Rect& rect,
              const quillet::Transform& t) override;
    const quillet::LcdBitmap& bitmap() const { return bitmap_; }

  private:
    int op_;
    quillet::LcdStyle style_;
    quillet::LcdBitmap bitmap_{kWidth, kHeight};
    std::optional<std::pair<std::string, std::string>> texts_;
    std::vector<float> values_;  // the parameter values the texts were made from
};

// The newest part of the output as a trace on an 84 by 32 dot LCD, started at a rising zero
// crossing when one is near the start.
class ScopeLcd final : public quillet::EditorWidget {
  public:
    static constexpr uint16_t kWidth = 84, kHeight = 32;
    static constexpr std::size_t kPoints = 384;
    explicit ScopeLcd(quillet::LcdStyle style = {}) : style_(style) {}
    bool update(quillet::EditorState& state) override;
    void draw(quillet::Canvas& target, const quillet::Rect& rect,
              const quillet::Transform& t) override;
    // Draws the trace of a 4096-sample history.
    void trace(std::span<const float> history);
    const quillet::LcdBitmap& bitmap() const { return bitmap_; }

  private:
    quillet::LcdStyle style_;
    quillet::LcdBitmap bitmap_{kWidth, kHeight};
    std::optional<uint64_t> seen_;
    std::vector<uint8_t> shown_;  // the dots of the last picture reported as a change
    std::array<float, kPoints> points_{};
};

}  // namespace ostrel
