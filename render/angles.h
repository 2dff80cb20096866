// Sine and cosine of an angle in degrees, computed by our own polynomials so
// that every system gets the same bits (the C libraries' sin and cos differ
// in their last bits, and the camera's angles decide every pixel).
#pragma once

namespace render {

struct SinCos {
  double sin = 0, cos = 1;
};

// Correct to within a few units in the last place of a double for any
// finite angle up to 1e15 degrees in size; larger ones, infinities and NaN
// count as 0 degrees. Multiples of 90 degrees give exact results (sin 180 is
// 0, not 1.2e-16).
SinCos SinCosDegrees(double degrees);

}  // namespace render
