#pragma once
// Colour palettes of the maps as plain bytes: a perceptual sequential palette for raw fields
// and a diverging one for levelled data.

#include <array>
#include <cstdint>

namespace zelvane {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;  // 255 opaque; 0 no data
  bool operator==(const Rgba&) const = default;
};

// A cell without data: fully transparent, so the background shows through.
constexpr Rgba kNoDataColour{0, 0, 0, 0};

struct Rgb {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
};

// Viridis (dark blue through green to yellow), 256 entries: lightness rises steadily, so the
// order of values reads the same in colour and in greyscale.
extern const std::array<Rgb, 256> kViridis;

// Position t in 0..1 (clamped) along viridis, to the nearest of its 256 entries.
Rgba ViridisColour(double t);

// Position t in 0..1 (clamped) along a blue-white-red ramp (the ColorBrewer RdBu colours with
// a pure white centre): t = 0.5 is exactly white, below it blue, above it red.
Rgba BlueWhiteRedColour(double t);

}  // namespace zelvane
