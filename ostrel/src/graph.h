#pragma once
// What an envelope or key-scaling LCD graph shows: which parameters it reads, where its corner
// points fall, which of them can be dragged and what dragging each one changes, and how the
// picture is drawn into an LCD bitmap. Coordinates are LCD dots, x to the right and y
// downward. Pure functions of the model's values; main thread (drawing allocates text).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "quillet-core/geom.h"
#include "quillet-core/lcd_bitmap.h"

namespace ostrel {

// Four rates and four levels drawn as four segments that always fill the plot.
struct Segments {
    std::optional<std::string> title;     // drawn at the top left
    std::optional<uint32_t> curve_param;  // the operator's "EG Curve"
    std::optional<uint32_t> depth_param;  // "PEG Depth"
    std::array<uint32_t, 4> rates{};      // R1..R4
    std::array<uint32_t, 4> levels{};     // L1..L4
    float x0 = 0, x1 = 0;                 // left and right edge of the plot
    float y_top = 0, y_bottom = 0;        // rows of normalised level 1 and 0
    float start_level = 0;                // normalised level the curve starts from
    bool numbers = false;                 // draw the rate and level numbers

    // Row of a normalised level (clamped to 0..1).
    float row(float level) const;
    // P0..P4: the start and the end of each segment.
    std::array<quillet::Point, 5> points(std::span<const float> values) const;
};

// An operator's level offset across the keyboard around its break point.
struct KeyScale {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // plot edges; y0 is the top
    uint32_t left_depth = 0, right_depth = 0, left_curve = 0, right_curve = 0, break_point = 0;

    // Level offset of a key (0..127) in dB; louder is positive.
    float db(std::span<const float> values, int key) const;
    // The same with the given raw settings (depths 0..255, curves 0..3).
    static float db_of(int key, int break_point, int left_depth, int left_curve, int right_depth,
                       int right_curve);
    // Row of a dB value: +-48 dB fill the half-heights, louder is higher.
    float row(float db) const;
    // Column of a key (0..127).
    float column(float key) const;
};

class Graph {
  public:
    using Variant = std::variant<Segments, KeyScale>;
    explicit Graph(Variant v) : v_(std::move(v)) {}

    const Variant& variant() const { return v_; }
    bool is_key_scale() const { return std::holds_alternative<KeyScale>(v_); }

    // Envelope: R1..R4, L1..L4, then the curve and depth parameters if present. Key scaling:
    // break point, left depth, right depth, left curve, right curve.
    std::vector<uint32_t> params() const;
    // The draggable points, dots. Envelope: P1..P4. Key scaling: the break point on the middle
    // row, the left end (key 0) and the right end (key 127).
    std::vector<quillet::Point> handles(std::span<const float> values) const;
    // The parameters dragging a handle changes.
    std::vector<uint32_t> moves(int handle) const;
    // Draws the graph into a cleared bitmap.
    void draw(quillet::LcdBitmap& bitmap, std::span<const float> values) const;

  private:
    Variant v_;
};

// LCD sizes, dots.
inline constexpr uint16_t kOpLcdWidth = 164, kOpLcdHeight = 54;
inline constexpr uint16_t kPegLcdWidth = 62, kPegLcdHeight = 36;

// Operator k's (1..6) envelope and key-scaling graphs, and the pitch-envelope graph.
Graph op_envelope_graph(int k);
Graph op_key_scaling_graph(int k);
Graph pitch_envelope_graph();

// "+1.5 dB", "-3.0 dB", or "off" at -90 dB and below.
std::string db_text(float db);

}  // namespace ostrel
