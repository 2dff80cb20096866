#include "render/angles.h"

namespace render {

SinCos SinCosDegrees(double degrees) {
  constexpr double PI = 3.14159265358979323846;
  constexpr double LARGEST = 1e15;
  double d = degrees;
  if (!(d >= -LARGEST && d <= LARGEST)) d = 0;  // NaN fails both comparisons
  // Whole turns off: |d| < 2^53 makes turns * 360 and the difference exact.
  const double turns = static_cast<double>(static_cast<long long>(d / 360.0));
  d -= turns * 360.0;
  // The nearest multiple of 90 degrees, halves rounded up (so that d and
  // d + 360 pick the same neighbour), then what is left: [-45, 45].
  const double quarters = d / 90.0 + 0.5;
  long long quarter = static_cast<long long>(quarters);
  if (static_cast<double>(quarter) > quarters) --quarter;  // floor
  const double x = (d - static_cast<double>(quarter) * 90.0) * (PI / 180.0);
  const double x2 = x * x;
  // Taylor series to x^17 and x^16: for |x| <= pi/4 the next terms are below
  // 1e-18, under half a unit in the last place.
  double s = 1.0 / 355687428096000.0;  // 1/17!
  s = s * x2 - 1.0 / 1307674368000.0;  // 1/15!
  s = s * x2 + 1.0 / 6227020800.0;     // 1/13!
  s = s * x2 - 1.0 / 39916800.0;       // 1/11!
  s = s * x2 + 1.0 / 362880.0;         // 1/9!
  s = s * x2 - 1.0 / 5040.0;           // 1/7!
  s = s * x2 + 1.0 / 120.0;            // 1/5!
  s = s * x2 - 1.0 / 6.0;              // 1/3!
  s = x + x * x2 * s;
  double c = 1.0 / 20922789888000.0;  // 1/16!
  c = c * x2 - 1.0 / 87178291200.0;   // 1/14!
  c = c * x2 + 1.0 / 479001600.0;     // 1/12!
  c = c * x2 - 1.0 / 3628800.0;       // 1/10!
  c = c * x2 + 1.0 / 40320.0;         // 1/8!
  c = c * x2 - 1.0 / 720.0;           // 1/6!
  c = c * x2 + 1.0 / 24.0;            // 1/4!
  c = c * x2 - 0.5;
  c = 1.0 + x2 * c;
  switch (((quarter % 4) + 4) % 4) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
  }
}

}  // namespace render
