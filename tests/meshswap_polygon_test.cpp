#include "meshswap/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

struct P2 {
  double x, y;
};

// Shapes drawn counter-clockwise in the plane, with their areas worked out by hand.
const std::vector<P2> kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};                  // area 3
const std::vector<P2> kU = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};  // 9 - 2
// The letter E: bars of 3, 3 and 1 on a spine of 3.
const std::vector<P2> kE = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {2, 2},
                            {2, 3}, {1, 3}, {1, 4}, {3, 4}, {3, 5}, {0, 5}};
// A square with corners along its bottom edge, and a U with corners along
// the floor of its notch: straight corners, where a fan gives triangles
// without area.
const std::vector<P2> kSquareRun = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {0, 3}};
const std::vector<P2> kURun = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1.5, 1}, {1.25, 1}, {1, 1}, {1, 3}, {0, 3}};

// A star of `points` spikes, radii 2 and 1: 2 * points triangles (centre,
// outer, inner) of area sin(pi / points) each.
std::vector<P2> Star(int points, double outer = 2, double inner = 1) {
  std::vector<P2> star;
  for (int k = 0; k < 2 * points; ++k) {
    const double angle = std::numbers::pi * k / points, r = k % 2 == 0 ? outer : inner;
    star.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return star;
}
double StarArea(int points, double outer = 2, double inner = 1) {
  return points * outer * inner * std::sin(std::numbers::pi / points);
}

std::vector<P2> RegularPolygon(int corners) {
  std::vector<P2> polygon;
  for (int k = 0; k < corners; ++k) {
    const double angle = 2 * std::numbers::pi * k / corners;
    polygon.push_back({std::cos(angle), std::sin(angle)});
  }
  return polygon;
}

// The shape started at corner `start`, reversed when asked.
std::vector<P2> Rotated(const std::vector<P2>& shape, std::size_t start, bool reversed) {
  std::vector<P2> out;
  const std::size_t n = shape.size();
  for (std::size_t i = 0; i < n; ++i) out.push_back(shape[(start + (reversed ? n - i : i)) % n]);
  return out;
}

// Placed in space: turned off every axis and moved away from the origin.
// Its normal goes along the turned z axis (against it when reversed).
struct Placement {
  double m[3][3];
  double shift[3];
};
Placement Tilted() {
  const double a = 0.3, b = 0.7, c = 1.1;
  const double rx[3][3] = {{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}};
  const double ry[3][3] = {{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}};
  const double rz[3][3] = {{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}};
  Placement p{{}, {1000, -500, 250}};
  double t[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) t[i][j] += ry[i][k] * rx[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) p.m[i][j] += rz[i][k] * t[k][j];
  return p;
}
const Placement kFlat{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};

PolygonPoint Place(const Placement& p, const P2& q) {
  PolygonPoint out;
  for (int i = 0; i < 3; ++i) out[static_cast<std::size_t>(i)] = p.m[i][0] * q.x + p.m[i][1] * q.y + p.shift[i];
  return out;
}

bool Inside(const std::vector<P2>& polygon, const P2& q) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const P2 &a = polygon[i], &b = polygon[j];
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Cuts the shape as placed and checks what a good cut of a simple polygon
// gives: n - 2 triangles over its corners, each turning the polygon's way
// with an area of its own, inside the polygon, with the polygon's area in all.
PolygonCut CheckCut(const std::vector<P2>& shape, const Placement& placement, bool reversed, double area) {
  std::vector<PolygonPoint> corners;
  for (const P2& q : shape) corners.push_back(Place(placement, q));
  std::vector<CornerTriple> triangles;
  const PolygonCut cut = TriangulatePolygon(corners, triangles);
  EXPECT_EQ(triangles.size(), shape.size() - 2);
  const double facing[3] = {reversed ? -placement.m[0][2] : placement.m[0][2],
                            reversed ? -placement.m[1][2] : placement.m[1][2],
                            reversed ? -placement.m[2][2] : placement.m[2][2]};
  auto at = [&](std::int32_t k) -> const P2& { return shape[static_cast<std::size_t>(k)]; };
  double total = 0;
  for (const CornerTriple& t : triangles) {
    for (std::int32_t k : t) {
      EXPECT_GE(k, 0);
      EXPECT_LT(k, static_cast<std::int32_t>(shape.size()));
      if (k < 0 || k >= static_cast<std::int32_t>(shape.size())) return cut;
    }
    const PolygonPoint &a = corners[static_cast<std::size_t>(t[0])], &b = corners[static_cast<std::size_t>(t[1])],
                       &c = corners[static_cast<std::size_t>(t[2])];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double along = n[0] * facing[0] + n[1] * facing[1] + n[2] * facing[2];
    EXPECT_GT(along, 0) << "triangle " << t[0] << " " << t[1] << " " << t[2];
    const double triangleArea = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
    total += triangleArea;
    // Corners in a straight line turned in space are straight only as far
    // as the rounding goes: a sliver between them is no fault.
    if (triangleArea < 1e-9 * area) continue;
    const P2 centroid{(at(t[0]).x + at(t[1]).x + at(t[2]).x) / 3, (at(t[0]).y + at(t[1]).y + at(t[2]).y) / 3};
    EXPECT_TRUE(Inside(shape, centroid)) << "triangle " << t[0] << " " << t[1] << " " << t[2];
  }
  EXPECT_NEAR(total, area, 1e-9 * area);
  return cut;
}

}  // namespace

// Every shape from every starting corner, both ways round, flat and tilted
// off every axis far from the origin.
TEST(TriangulatePolygon, CoversSimplePolygonsExactlyTheirWay) {
  struct Case {
    const char* name;
    std::vector<P2> shape;
    double area;
    bool convex;
  };
  const Case cases[] = {
      {"L", kL, 3, false},
      {"U", kU, 7, false},
      {"E", kE, 10, false},
      {"star of 5", Star(5), StarArea(5), false},
      {"star of 40", Star(40, 2, 0.2), StarArea(40, 2, 0.2), false},
      {"square, straight corners", kSquareRun, 9, false},
      {"U, straight corners", kURun, 7, false},
      {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4, true},
      {"hexagon", RegularPolygon(6), 1.5 * std::sqrt(3.0), true},
      {"70-gon (Morton index)", RegularPolygon(70), 35 * std::sin(2 * std::numbers::pi / 70), true},
  };
  for (const auto& c : cases) {
    for (bool tilted : {false, true}) {
      const Placement placement = tilted ? Tilted() : kFlat;
      for (bool reversed : {false, true}) {
        for (std::size_t start = 0; start < c.shape.size(); ++start) {
          SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : "") + ", from corner " + std::to_string(start) +
                       (tilted ? ", tilted" : ""));
          const std::vector<P2> shape = Rotated(c.shape, start, reversed);
          const PolygonCut cut = CheckCut(shape, placement, reversed, c.area);
          if (c.convex) EXPECT_EQ(cut, PolygonCut::Fan);
          else EXPECT_NE(cut, PolygonCut::NotSimple);
        }
      }
    }
  }
}

TEST(TriangulatePolygon, KeepsTheFanWhereItCovers) {
  // A convex polygon gets exactly the fan, in its order.
  std::vector<PolygonPoint> hexagon;
  for (const P2& q : RegularPolygon(6)) hexagon.push_back(Place(Tilted(), q));
  std::vector<CornerTriple> triangles;
  EXPECT_EQ(TriangulatePolygon(hexagon, triangles), PolygonCut::Fan);
  EXPECT_EQ(triangles, (std::vector<CornerTriple>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}));
  // So does a concave one seen from a corner round which the rest lies in
  // order: the L from its outer corner.
  std::vector<PolygonPoint> l;
  for (const P2& q : kL) l.push_back(Place(kFlat, q));
  EXPECT_EQ(TriangulatePolygon(l, triangles), PolygonCut::Fan);
  // From the corner after it the fan would leave the shape.
  l.push_back(l.front());
  l.erase(l.begin());
  EXPECT_EQ(TriangulatePolygon(l, triangles), PolygonCut::EarClipped);
  EXPECT_NE(triangles, (std::vector<CornerTriple>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}));
}

// Polygons far from flat are cut on the plane of their Newell normal: seen
// along a coordinate axis this quad folds over itself, and a cut made there
// gives a triangle that faces away on the quad's own plane.
TEST(TriangulatePolygon, CutsPolygonsThatAreNotFlatOnTheirOwnPlane) {
  const std::vector<PolygonPoint> quads[] = {
      {{-33, -469, -30}, {30, 0.5, 57}, {-735, 0, -45}, {36, 69, -58}},
      {{-33, -30, -469}, {30, 57, 0.5}, {-735, -45, 0}, {36, -58, 69}},  // the same in stored order
  };
  for (const auto& quad : quads) {
    double normal[3] = {0, 0, 0};
    for (std::size_t i = 2; i < quad.size(); ++i) {
      const PolygonPoint &a = quad[0], &b = quad[i - 1], &c = quad[i];
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      normal[0] += u[1] * v[2] - u[2] * v[1];
      normal[1] += u[2] * v[0] - u[0] * v[2];
      normal[2] += u[0] * v[1] - u[1] * v[0];
    }
    const double area = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    std::vector<CornerTriple> triangles;
    EXPECT_EQ(TriangulatePolygon(quad, triangles), PolygonCut::EarClipped);
    ASSERT_EQ(triangles.size(), 2u);
    // Each triangle's area on the quad's plane is positive, and they add up to the quad's.
    double total = 0;
    for (const CornerTriple& t : triangles) {
      const PolygonPoint &a = quad[static_cast<std::size_t>(t[0])], &b = quad[static_cast<std::size_t>(t[1])],
                         &c = quad[static_cast<std::size_t>(t[2])];
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      const double onPlane = (n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2]) / area;
      EXPECT_GT(onPlane, 0) << "triangle " << t[0] << " " << t[1] << " " << t[2];
      total += onPlane;
    }
    EXPECT_NEAR(total, area, 1e-9 * area);
  }
}

TEST(TriangulatePolygon, CountsPolygonsThatAreNotSimple) {
  struct Case {
    const char* name;
    std::vector<P2> shape;
  };
  const Case cases[] = {
      {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
      {"uneven bow tie", {{0, 0}, {3, 3}, {3, 0}, {0, 1}}},
      {"pentagram", {{1, 0}, {-0.809, 0.588}, {0.309, -0.951}, {0.309, 0.951}, {-0.809, -0.588}}},
      {"repeated corner", {{0, 0}, {2, 0}, {2, 2}, {2, 2}, {0, 2}}},
      {"corner visited twice", {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}, {-1, 1}, {1, 1}, {0, 1}}},
      {"two squares touching at a corner", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}},
      {"all in a line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"all at one place", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
      {"a spike that turns back", {{0, 0}, {2, 0}, {2, 2}, {2, 3}, {2, 2}, {0, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PolygonPoint> corners;
    for (const P2& q : c.shape) corners.push_back(Place(Tilted(), q));
    std::vector<CornerTriple> triangles;
    EXPECT_EQ(TriangulatePolygon(corners, triangles), PolygonCut::NotSimple);
    ASSERT_EQ(triangles.size(), c.shape.size() - 2);
    for (const CornerTriple& t : triangles)
      for (std::int32_t k : t) EXPECT_LT(static_cast<std::size_t>(k), c.shape.size());
  }
}

TEST(TriangulatePolygon, CutsTheLargestPolygons) {
  // 21847 corners: the most one face can have (21845 triangles).
  const int most = 21847;
  std::vector<PolygonPoint> corners;
  for (const P2& q : RegularPolygon(most)) corners.push_back(Place(Tilted(), q));
  std::vector<CornerTriple> triangles;
  EXPECT_EQ(TriangulatePolygon(corners, triangles), PolygonCut::Fan);
  EXPECT_EQ(triangles.size(), static_cast<std::size_t>(most - 2));

  const int spikes = (most - 1) / 2;
  const std::vector<P2> star = Star(spikes, 2, 1.9);
  EXPECT_EQ(CheckCut(star, Tilted(), false, StarArea(spikes, 2, 1.9)), PolygonCut::EarClipped);
}

namespace {

// Whether two closed segments share a point, by exact integer arithmetic.
bool MeetExactly(const P2& a, const P2& b, const P2& c, const P2& d) {
  auto turn = [](const P2& o, const P2& u, const P2& v) {
    const long long t = static_cast<long long>((u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x));
    return (t > 0) - (t < 0);
  };
  auto on = [](const P2& o, const P2& u, const P2& q) {
    return std::min(o.x, u.x) <= q.x && q.x <= std::max(o.x, u.x) && std::min(o.y, u.y) <= q.y &&
           q.y <= std::max(o.y, u.y);
  };
  const int d1 = turn(c, d, a), d2 = turn(c, d, b), d3 = turn(a, b, c), d4 = turn(a, b, d);
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  return (d1 == 0 && on(c, d, a)) || (d2 == 0 && on(c, d, b)) || (d3 == 0 && on(a, b, c)) || (d4 == 0 && on(a, b, d));
}

// Simple: neighbouring edges share only their corner, other edges nothing.
bool SimpleByEveryPair(const std::vector<P2>& p) {
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const P2 &a = p[i], &b = p[(i + 1) % n], &c = p[j], &d = p[(j + 1) % n];
      if (j == i + 1 || (i == 0 && j == n - 1)) {
        // Neighbours share a corner; an edge of no length, or one edge
        // running along the other, is more than that.
        const P2& shared = j == i + 1 ? b : a;
        const P2& first = j == i + 1 ? a : b;
        const P2& second = j == i + 1 ? d : c;
        const bool same = first.x == shared.x && first.y == shared.y;
        if (same || MeetExactly(shared, first, second, second) || MeetExactly(shared, second, first, first))
          return false;
        continue;
      }
      if (MeetExactly(a, b, c, d)) return false;
    }
  }
  return true;
}

}  // namespace

// Small polygons on a grid of 4 x 4 points, where corners on edges, edges
// along edges and repeated corners are common: the cut says "not simple"
// exactly when some pair of edges says so, and a simple one is covered.
TEST(TriangulatePolygon, TellsSimpleFromNotSimpleLikeEveryPairOfEdges) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> coordinate(0, 3), size(4, 9);
  int simple = 0, notSimple = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<P2> shape(static_cast<std::size_t>(size(random)));
    for (P2& q : shape) q = {static_cast<double>(coordinate(random)), static_cast<double>(coordinate(random))};
    std::vector<PolygonPoint> corners;
    for (const P2& q : shape) corners.push_back({q.x, q.y, 0});
    std::vector<CornerTriple> triangles;
    const PolygonCut cut = TriangulatePolygon(corners, triangles);
    const bool expected = SimpleByEveryPair(shape);
    std::string text;
    for (const P2& q : shape) text += " (" + std::to_string(int(q.x)) + "," + std::to_string(int(q.y)) + ")";
    SCOPED_TRACE(text);
    ASSERT_EQ(cut != PolygonCut::NotSimple, expected);
    ASSERT_EQ(triangles.size(), shape.size() - 2);
    if (!expected) {
      ++notSimple;
      continue;
    }
    ++simple;
    double area = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      const P2 &a = shape[i], &b = shape[(i + 1) % shape.size()];
      area += (a.x * b.y - b.x * a.y) / 2;
    }
    CheckCut(shape, kFlat, area < 0, std::fabs(area));
  }
  // Both kinds came up often enough to say something.
  EXPECT_GT(simple, 1000);
  EXPECT_GT(notSimple, 1000);
}
