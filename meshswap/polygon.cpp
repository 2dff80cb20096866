#include "meshswap/polygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>

namespace {

using Vector = std::array<double, 3>;

Vector Minus(const PolygonPoint& a, const PolygonPoint& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vector CrossProduct(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct Point2 {
  double x, y;
};

// Twice the signed area of triangle (a, b, c): positive when it turns
// counter-clockwise.
double Turn(const Point2& a, const Point2& b, const Point2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether q lies in the counter-clockwise triangle (a, b, c) or on its edges.
bool InTriangle(const Point2& a, const Point2& b, const Point2& c, const Point2& q) {
  return Turn(a, b, q) >= 0 && Turn(b, c, q) >= 0 && Turn(c, a, q) >= 0;
}

// Whether segments (a, b) and (c, d) share a point, touching included.
bool SegmentsMeet(const Point2& a, const Point2& b, const Point2& c, const Point2& d) {
  const double d1 = Turn(c, d, a), d2 = Turn(c, d, b), d3 = Turn(a, b, c), d4 = Turn(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  // q on the line of (p, r): whether it lies between them.
  auto within = [](const Point2& p, const Point2& r, const Point2& q) {
    return std::min(p.x, r.x) <= q.x && q.x <= std::max(p.x, r.x) && std::min(p.y, r.y) <= q.y &&
           q.y <= std::max(p.y, r.y);
  };
  return (d1 == 0 && within(c, d, a)) || (d2 == 0 && within(c, d, b)) || (d3 == 0 && within(a, b, c)) ||
         (d4 == 0 && within(a, b, d));
}

// The polygon on the plane of its Newell normal, seen from the side the
// normal points to, so that it turns counter-clockwise (positive area). A
// polygon that is not flat seen along a coordinate axis instead could fold
// over itself there while it does not on its own plane. The plane's axes
// are the coordinate axis that the normal leans on least, made
// perpendicular to the normal, and the normal's cross product with it: for
// a normal along a coordinate axis they are the other two axes exactly.
std::vector<Point2> Flatten(std::span<const PolygonPoint> corners, const Vector& normal) {
  const double length = std::sqrt(Dot(normal, normal));
  const Vector n{normal[0] / length, normal[1] / length, normal[2] / length};
  std::size_t least = 0;
  for (std::size_t k = 1; k < 3; ++k)
    if (std::fabs(n[k]) < std::fabs(n[least])) least = k;
  Vector u{0, 0, 0};
  u[least] = 1;
  const double along = n[least];
  for (std::size_t k = 0; k < 3; ++k) u[k] -= along * n[k];
  const double uLength = std::sqrt(Dot(u, u));
  for (double& c : u) c /= uLength;
  const Vector v = CrossProduct(n, u);
  std::vector<Point2> flat(corners.size());
  // Taken from corner 0, as the normal is: far from the origin the
  // differences of nearby corners are exact, so the turns on the plane are
  // those of the corners in space.
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Vector d = Minus(corners[i], corners[0]);
    flat[i] = {Dot(d, u), Dot(d, v)};
  }
  return flat;
}

// Whether the fan from corner 0 covers the polygon: every fan triangle turns
// the polygon's way, and together their angles at corner 0 stay below a
// full turn, so they lie side by side round it without overlapping.
//
// The angles are summed only when it can matter: an angle whose cosine is
// not negative is at most a quarter turn, any other below a half turn, and
// while these bounds add up to three quarter turns at most (a quad with one
// acute angle at corner 0, a pentagon with three) the sum is below a full
// turn with room to spare, so a convex quad costs cross products alone.
bool FanCovers(std::span<const PolygonPoint> corners, const Vector& normal) {
  const double length = std::sqrt(Dot(normal, normal));
  int quarterTurns = 0;  // a bound of the sweep: 1 per angle up to a right one, 2 per obtuse one
  Vector a = Minus(corners[1], corners[0]);
  for (std::size_t i = 2; i < corners.size(); ++i) {
    const Vector b = Minus(corners[i], corners[0]);
    const double along = Dot(CrossProduct(a, b), normal) / length;
    if (!(along > 0)) return false;
    quarterTurns += Dot(a, b) >= 0 ? 1 : 2;
    a = b;
  }
  if (quarterTurns <= 3) return true;
  double sweep = 0;
  a = Minus(corners[1], corners[0]);
  for (std::size_t i = 2; i < corners.size(); ++i) {
    const Vector b = Minus(corners[i], corners[0]);
    sweep += std::atan2(Dot(CrossProduct(a, b), normal) / length, Dot(a, b));
    a = b;
  }
  // A margin for the rounding of the angles: a polygon that comes so close
  // to a full turn round corner 0 is cut by ear clipping, which covers it
  // just as well.
  return sweep < 2 * std::numbers::pi - 1e-9;
}

// Whether the flattened polygon is simple: no two corners at one place, no
// edge that turns straight back on the one before, no two other edges that
// meet. The edges are swept from left to right (Shamos and Hoey): those that
// the sweep line crosses are kept in order from bottom to top, and an edge
// is compared with the edges next to it in that order whenever it gets new
// neighbours. The leftmost point where two edges meet is found that way,
// if there is one, in O(n log n).
bool IsSimple(const std::vector<Point2>& p) {
  const std::size_t n = p.size();
  auto before = [&](std::size_t i, std::size_t j) { return p[i].x < p[j].x || (p[i].x == p[j].x && p[i].y < p[j].y); };
  std::vector<std::size_t> events(n);
  for (std::size_t i = 0; i < n; ++i) events[i] = i;
  std::sort(events.begin(), events.end(), before);
  for (std::size_t k = 1; k < n; ++k)
    if (!before(events[k - 1], events[k])) return false;  // two corners at one place
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 &a = p[(i + n - 1) % n], &b = p[i], &c = p[(i + 1) % n];
    const bool back = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0;
    if (Turn(a, b, c) == 0 && back) return false;
  }

  // Edge i runs from corner i to corner i + 1; left and right are its ends
  // in sweep order.
  auto leftCorner = [&](std::size_t e) { return before(e, (e + 1) % n) ? e : (e + 1) % n; };
  auto left = [&](std::size_t e) -> const Point2& { return p[leftCorner(e)]; };
  auto right = [&](std::size_t e) -> const Point2& { return p[leftCorner(e) == e ? (e + 1) % n : e]; };
  // Which of two edges that the sweep line crosses lies lower: seen from the
  // one that starts later, at its left end. Edges in the order never cross
  // left of the sweep line (the sweep would have stopped there), so this
  // stays the order of the moment.
  auto below = [&](std::size_t e, std::size_t f) {
    if (e == f) return false;
    const std::size_t eStart = leftCorner(e), fStart = leftCorner(f);
    const bool eLater = before(fStart, eStart) || (eStart == fStart && e > f);
    const std::size_t later = eLater ? e : f, earlier = eLater ? f : e;
    double side = Turn(left(earlier), right(earlier), left(later));
    if (side == 0) side = Turn(left(earlier), right(earlier), right(later));
    if (side == 0) return e < f;  // on one line: they meet, which the neighbours' check finds
    return eLater ? side < 0 : side > 0;
  };
  std::set<std::size_t, decltype(below)> sweep(below);
  std::vector<std::set<std::size_t, decltype(below)>::iterator> place(n, sweep.end());
  auto neighbours = [&](std::size_t e, std::size_t f) {
    const std::size_t gap = e > f ? e - f : f - e;
    return gap == 1 || gap == n - 1;
  };
  auto meet = [&](std::size_t e, std::size_t f) {
    return !neighbours(e, f) && SegmentsMeet(p[e], p[(e + 1) % n], p[f], p[(f + 1) % n]);
  };
  for (std::size_t v : events) {
    // The corner's two edges: those that end here leave the order first.
    for (std::size_t e : {(v + n - 1) % n, v}) {
      if (place[e] == sweep.end()) continue;
      const auto at = place[e];
      const auto next = std::next(at);
      if (at != sweep.begin() && next != sweep.end() && meet(*std::prev(at), *next)) return false;
      sweep.erase(at);
    }
    for (std::size_t e : {(v + n - 1) % n, v}) {
      if (leftCorner(e) != v) continue;
      place[e] = sweep.insert(e).first;
    }
    for (std::size_t e : {(v + n - 1) % n, v}) {
      if (leftCorner(e) != v) continue;
      const auto at = place[e];
      if (at != sweep.begin() && meet(*std::prev(at), e)) return false;
      if (std::next(at) != sweep.end() && meet(*std::next(at), e)) return false;
    }
  }
  return true;
}

// Ear clipping of a counter-clockwise polygon: a corner whose triangle with
// its two neighbours turns counter-clockwise and holds no other reflex
// corner is cut off, until three corners are left. Larger polygons keep
// their corners in Morton order as well, so the corners inside an ear's
// bounding box are found without passing over the others.
//
// A polygon that is not simple may have no ears at all for long stretches;
// there the corners looked at for ears are limited to a few dozen per
// corner, after which any corner that turns the right way is cut.
class EarClipper {
 public:
  EarClipper(const std::vector<Point2>& points, bool simple)
      : p_(points), budget_(simple ? SIZE_MAX : BUDGET_PER_CORNER * points.size() + BUDGET_MIN) {
    const std::size_t n = p_.size();
    prev_.resize(n);
    next_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      prev_[i] = static_cast<std::int32_t>((i + n - 1) % n);
      next_[i] = static_cast<std::int32_t>((i + 1) % n);
    }
    if (n > INDEX_ABOVE) BuildIndex();
  }

  void Clip(std::vector<CornerTriple>& triangles) {
    std::size_t left = p_.size();
    std::int32_t ear = 0, stop = 0;
    while (left > 3) {
      const std::int32_t c = next_[Ix(ear)];
      if (IsEar(ear)) {
        Cut(ear, triangles);
        --left;
        // Going on two corners further gives better-shaped triangles than
        // cutting round one corner.
        ear = stop = next_[Ix(c)];
        continue;
      }
      ear = c;
      if (ear != stop) continue;
      // A whole round without an ear: the polygon is not simple, or the
      // rounding hides its ears. Cut a corner that turns the right way, or
      // else this one, and look for ears again.
      std::int32_t pick = ear;
      for (std::int32_t i = ear;;) {
        if (Turn(p_[Ix(prev_[Ix(i)])], p_[Ix(i)], p_[Ix(next_[Ix(i)])]) > 0) {
          pick = i;
          break;
        }
        i = next_[Ix(i)];
        if (i == ear) break;
      }
      ear = stop = next_[Ix(next_[Ix(pick)])];
      Cut(pick, triangles);
      --left;
    }
    triangles.push_back({prev_[Ix(ear)], ear, next_[Ix(ear)]});
  }

 private:
  static constexpr std::size_t INDEX_ABOVE = 64;
  static constexpr std::size_t BUDGET_PER_CORNER = 32, BUDGET_MIN = 1024;
  static constexpr std::int32_t NONE = -1;

  static std::size_t Ix(std::int32_t i) { return static_cast<std::size_t>(i); }

  bool Reflex(std::int32_t i) const { return Turn(p_[Ix(prev_[Ix(i)])], p_[Ix(i)], p_[Ix(next_[Ix(i)])]) <= 0; }

  bool IsEar(std::int32_t ear) {
    const std::int32_t ia = prev_[Ix(ear)], ic = next_[Ix(ear)];
    const Point2 &a = p_[Ix(ia)], &b = p_[Ix(ear)], &c = p_[Ix(ic)];
    if (Turn(a, b, c) <= 0) return false;
    if (budget_ == 0) return true;
    // A corner inside the ear, or on its edges, that is reflex (or straight)
    // means the ear would cover part of the outside or cross an edge.
    auto blocks = [&](std::int32_t q) {
      if (budget_ > 0) --budget_;
      return q != ia && q != ic && q != ear && InTriangle(a, b, c, p_[Ix(q)]) && Reflex(q);
    };
    if (mortonNext_.empty()) {
      for (std::int32_t q = next_[Ix(ic)]; q != ia; q = next_[Ix(q)])
        if (blocks(q)) return false;
      return true;
    }
    const std::uint32_t low = Morton({std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y})});
    const std::uint32_t high = Morton({std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})});
    for (std::int32_t q = mortonPrev_[Ix(ear)]; q != NONE && morton_[Ix(q)] >= low; q = mortonPrev_[Ix(q)])
      if (blocks(q)) return false;
    for (std::int32_t q = mortonNext_[Ix(ear)]; q != NONE && morton_[Ix(q)] <= high; q = mortonNext_[Ix(q)])
      if (blocks(q)) return false;
    return true;
  }

  void Cut(std::int32_t ear, std::vector<CornerTriple>& triangles) {
    const std::int32_t a = prev_[Ix(ear)], c = next_[Ix(ear)];
    triangles.push_back({a, ear, c});
    next_[Ix(a)] = c;
    prev_[Ix(c)] = a;
    if (mortonNext_.empty()) return;
    const std::int32_t before = mortonPrev_[Ix(ear)], after = mortonNext_[Ix(ear)];
    if (before != NONE) mortonNext_[Ix(before)] = after;
    if (after != NONE) mortonPrev_[Ix(after)] = before;
  }

  // The point's place on the Z-order curve over the polygon's bounding box,
  // 16 bits per axis. It never decreases when x or y grows, so the corners
  // inside a box lie between the places of its two far corners.
  std::uint32_t Morton(const Point2& q) const {
    auto spread = [](std::uint32_t v) {
      v = (v | (v << 8)) & 0x00FF00FFu;
      v = (v | (v << 4)) & 0x0F0F0F0Fu;
      v = (v | (v << 2)) & 0x33333333u;
      v = (v | (v << 1)) & 0x55555555u;
      return v;
    };
    const auto cell = [&](double value, double low) {
      return static_cast<std::uint32_t>(std::clamp((value - low) * scale_, 0.0, 65535.0));
    };
    return spread(cell(q.x, minX_)) | (spread(cell(q.y, minY_)) << 1);
  }

  void BuildIndex() {
    const std::size_t n = p_.size();
    double maxX = p_[0].x, maxY = p_[0].y;
    minX_ = p_[0].x;
    minY_ = p_[0].y;
    for (const Point2& q : p_) {
      minX_ = std::min(minX_, q.x);
      minY_ = std::min(minY_, q.y);
      maxX = std::max(maxX, q.x);
      maxY = std::max(maxY, q.y);
    }
    const double size = std::max(maxX - minX_, maxY - minY_);
    scale_ = size > 0 ? 65535.0 / size : 0;
    morton_.resize(n);
    for (std::size_t i = 0; i < n; ++i) morton_[i] = Morton(p_[i]);
    std::vector<std::int32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::int32_t>(i);
    std::sort(order.begin(), order.end(),
              [&](std::int32_t l, std::int32_t r) { return morton_[Ix(l)] < morton_[Ix(r)]; });
    mortonPrev_.assign(n, NONE);
    mortonNext_.assign(n, NONE);
    for (std::size_t k = 1; k < n; ++k) {
      mortonNext_[Ix(order[k - 1])] = order[k];
      mortonPrev_[Ix(order[k])] = order[k - 1];
    }
  }

  const std::vector<Point2>& p_;
  std::size_t budget_;  // corners still to look at for ears; SIZE_MAX: no limit
  std::vector<std::int32_t> prev_, next_;
  // The Morton index, for polygons of more than INDEX_ABOVE corners.
  std::vector<std::uint32_t> morton_;
  std::vector<std::int32_t> mortonPrev_, mortonNext_;
  double minX_ = 0, minY_ = 0, scale_ = 0;
};

void PutFan(std::size_t n, std::vector<CornerTriple>& triangles) {
  for (std::size_t i = 1; i + 1 < n; ++i)
    triangles.push_back({0, static_cast<std::int32_t>(i), static_cast<std::int32_t>(i + 1)});
}

}  // namespace

PolygonCut TriangulatePolygon(std::span<const PolygonPoint> corners, std::vector<CornerTriple>& triangles) {
  triangles.clear();
  const std::size_t n = corners.size();
  Vector normal{0, 0, 0};
  for (std::size_t i = 2; i < n; ++i) {
    const Vector c = CrossProduct(Minus(corners[i - 1], corners[0]), Minus(corners[i], corners[0]));
    for (std::size_t k = 0; k < 3; ++k) normal[k] += c[k];
  }
  if (!(Dot(normal, normal) > 0)) {
    PutFan(n, triangles);
    return PolygonCut::NotSimple;
  }
  if (FanCovers(corners, normal)) {
    PutFan(n, triangles);
    return PolygonCut::Fan;
  }
  const std::vector<Point2> flat = Flatten(corners, normal);
  const bool simple = IsSimple(flat);
  EarClipper(flat, simple).Clip(triangles);
  return simple ? PolygonCut::EarClipped : PolygonCut::NotSimple;
}
