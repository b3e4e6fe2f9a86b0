#pragma once
// The geometry and colours of the synthesizer's knobs, shared by the artwork generator (which
// draws the fixed body with its track and the turning pointer) and the knob widget (which draws
// the value arc over the track). Lengths are fractions of the knob's radius R, half the smaller
// side of its square; angles are degrees clockwise from 12 o'clock.

#include <cstdint>

namespace ostrel::knob_look {

// The dim 270-degree track printed on the body, and the value arc drawn over it: the same
// radius and width as the framework's drawn knob.
inline constexpr float kTrackRadius = 0.88f;
inline constexpr float kTrackWidth = 0.12f;
inline constexpr float kSweep = 270.0f;

// The body disc inside the track, and the pointer line on it.
inline constexpr float kBodyRadius = 0.72f;
inline constexpr float kPointerFrom = 0.18f;
inline constexpr float kPointerTo = 0.62f;
inline constexpr float kPointerWidth = 0.1f;
inline constexpr float kPointerMinWidth = 1.2f;  // layout units, so small knobs keep a pointer

struct Rgba {
    uint8_t r, g, b, a = 255;
};
// The value arc and a pressed knob's pointer: the scope trace's red.
inline constexpr Rgba kAccent{226, 38, 46};
// The track under the arc.
inline constexpr Rgba kTrack{74, 74, 84};
// The pointer.
inline constexpr Rgba kPointer{236, 236, 236};
// Laid over the body while the knob is hovered or pressed: a lighter cap.
inline constexpr Rgba kLitCap{255, 255, 255, 26};

}  // namespace ostrel::knob_look
