#include "meshswap/mesh_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/number_text.h"

namespace {

using Key = std::array<std::int64_t, 3>;

// 10^e by repeated exact steps, the same on every system; e is clamped to
// the range where the tolerances mean something.
double PowerOfTen(std::int32_t e) {
  e = std::clamp(e, -60, 60);
  double p = 1;
  for (std::int32_t i = 0; i < e; ++i) p *= 10;
  for (std::int32_t i = 0; i > e; --i) p /= 10;
  return p;
}

// The fewest significant digits a program that writes a fixed count of
// them writes (printf's %g).
constexpr std::int32_t FEWEST_SIGNIFICANT_DIGITS = 6;

// Half a unit of the finest decimal the file writes (a file of whole
// numbers writes them exactly), or, for a file whose numbers may have been
// cut to a count of significant digits, of the last of them at `reach`.
double TextPrecision(const ObjDigits& digits, double reach) {
  const double fixed = digits.finestDigit < 0 ? 0.5 * PowerOfTen(digits.finestDigit) : 0;
  const double significant =
      digits.mostDigits >= FEWEST_SIGNIFICANT_DIGITS ? 0.5 * PowerOfTen(1 - digits.mostDigits) * reach : 0;
  return std::max(fixed, significant);
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }  // false for a NaN

bool SamePlace(const CompareCorner& a, const CompareCorner& b, const CompareTolerances& t) {
  return Near(a.position[0], b.position[0], t.position) && Near(a.position[1], b.position[1], t.position) &&
         Near(a.position[2], b.position[2], t.position);
}

bool SameUv(const CompareCorner& a, const CompareCorner& b, const CompareTolerances& t) {
  return Near(a.uv[0], b.uv[0], t.uv) && Near(a.uv[1], b.uv[1], t.uv);
}

// Normals agree when either is missing (zero) or their directions lie less
// than the tolerance apart: the sine of the angle between them, from their
// cross product, and the same side.
bool SameNormal(const CompareCorner& a, const CompareCorner& b, const CompareTolerances& t) {
  const auto& n = a.normal;
  const auto& m = b.normal;
  const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2], mm = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
  if (nn == 0 || mm == 0) return true;
  const double cx = n[1] * m[2] - n[2] * m[1], cy = n[2] * m[0] - n[0] * m[2], cz = n[0] * m[1] - n[1] * m[0];
  const double dot = n[0] * m[0] + n[1] * m[1] + n[2] * m[2];
  const double lengths = std::sqrt(nn) * std::sqrt(mm);
  return dot > 0 && std::sqrt(cx * cx + cy * cy + cz * cz) <= t.normalSine * lengths;
}

// The cell of a point on a grid of `cell`: points within the position
// tolerance of each other lie in the same or neighbouring cells.
Key CellOf(const std::array<double, 3>& p, double cell) {
  Key key{};
  for (std::size_t k = 0; k < 3; ++k) {
    const double q = std::floor(p[k] / cell);
    key[k] = q == q ? static_cast<std::int64_t>(std::clamp(q, -4e18, 4e18)) : 0;  // a NaN: any cell, it matches nothing
  }
  return key;
}

std::array<double, 3> Centroid(const CompareTriangle& t) {
  std::array<double, 3> c{};
  for (std::size_t k = 0; k < 3; ++k) c[k] = (t[0].position[k] + t[1].position[k] + t[2].position[k]) / 3;
  return c;
}

// Points or triangles sorted by cell, found by the cells round a point.
class CellIndex {
 public:
  explicit CellIndex(double cell) : cell_(cell) {}
  void Add(const std::array<double, 3>& p, std::int32_t item) { entries_.push_back({CellOf(p, cell_), item}); }
  void Sort() { std::sort(entries_.begin(), entries_.end()); }
  // Calls visit(item) for the items in the 27 cells round p until it returns true.
  template <class Visit>
  bool Find(const std::array<double, 3>& p, Visit&& visit) const {
    const Key centre = CellOf(p, cell_);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          const Key key{centre[0] + dx, centre[1] + dy, centre[2] + dz};
          auto at = std::lower_bound(entries_.begin(), entries_.end(), Entry{key, INT32_MIN});
          for (; at != entries_.end() && at->key == key; ++at)
            if (visit(at->item)) return true;
        }
    return false;
  }

 private:
  struct Entry {
    Key key;
    std::int32_t item;
    bool operator<(const Entry& other) const { return key != other.key ? key < other.key : item < other.item; }
  };
  double cell_;
  std::vector<Entry> entries_;
};

std::string Counted(std::int32_t n, const char* one, const char* many) {
  return IntToStr(n) + " " + (n == 1 ? one : many);
}

}  // namespace

CompareTolerances TolerancesFor(std::span<const CompareTriangle> archive, const ObjTables& tables) {
  double reach = 0, uvReach = 1;
  for (const CompareTriangle& t : archive)
    for (const CompareCorner& c : t) {
      for (double x : c.position) reach = std::max(reach, std::fabs(x));
      for (double x : c.uv) uvReach = std::max(uvReach, std::fabs(x));
    }
  CompareTolerances t;
  t.position = POSITION_NOISE * reach + TextPrecision(tables.positionDigits, reach);
  t.uv = POSITION_NOISE * uvReach + TextPrecision(tables.uvDigits, uvReach);
  // A component rounded by p turns a unit normal by at most sqrt(3) p.
  t.normalSine = NORMAL_ANGLE_SINE + 1.7320508075688772 * TextPrecision(tables.normalDigits, 1);
  return t;
}

MeshComparison CompareMeshes(std::span<const CompareTriangle> archive, std::span<const CompareTriangle> section,
                             const CompareTolerances& tolerances) {
  MeshComparison result;
  result.matches.assign(section.size(), TriangleMatch{});
  const double cell = tolerances.position > 0 && std::isfinite(4 * tolerances.position) ? 4 * tolerances.position : 1;
  CellIndex triangles(cell);
  for (std::size_t i = 0; i < section.size(); ++i) triangles.Add(Centroid(section[i]), static_cast<std::int32_t>(i));
  triangles.Sort();

  std::vector<bool> archiveMatched(archive.size());
  // First the triangles that agree in everything, so that two at one place
  // with different texture coordinates pair up as they were; then by place.
  for (const bool fully : {true, false}) {
    for (std::size_t a = 0; a < archive.size(); ++a) {
      if (archiveMatched[a]) continue;
      const CompareTriangle& was = archive[a];
      triangles.Find(Centroid(was), [&](std::int32_t s) {
        TriangleMatch& match = result.matches[static_cast<std::size_t>(s)];
        if (match.archiveTriangle >= 0) return false;
        const CompareTriangle& is = section[static_cast<std::size_t>(s)];
        for (std::int32_t r = 0; r < 3; ++r) {
          auto corner = [&](std::int32_t k) -> const CompareCorner& {
            return was[static_cast<std::size_t>((k + r) % 3)];
          };
          bool same = true;
          for (std::int32_t k = 0; k < 3 && same; ++k) {
            const CompareCorner& c = is[static_cast<std::size_t>(k)];
            same = SamePlace(corner(k), c, tolerances) &&
                   (!fully || (SameUv(corner(k), c, tolerances) && SameNormal(corner(k), c, tolerances)));
          }
          if (!same) continue;
          match.archiveTriangle = static_cast<std::int32_t>(a);
          match.rotation = r;
          for (std::int32_t k = 0; k < 3; ++k) {
            const CompareCorner& c = is[static_cast<std::size_t>(k)];
            match.sameNormal[static_cast<std::size_t>(k)] = SameNormal(corner(k), c, tolerances);
            if (!match.sameNormal[static_cast<std::size_t>(k)]) ++result.changes.normalCorners;
            if (!SameUv(corner(k), c, tolerances)) ++result.changes.uvCorners;
          }
          archiveMatched[a] = true;
          return true;
        }
        return false;
      });
    }
  }

  // What is left over. A left-over archive triangle that has two corners
  // in place of a left-over section triangle (in the same cyclic order)
  // lost its third corner to an edit: that vertex moved. Of the rest, an
  // archive vertex that stands where no corner of the section does moved
  // too. More or fewer left-over triangles are triangles added or removed;
  // left-overs that none of this explains were turned round or joined anew.
  std::vector<std::int32_t> leftSection;
  for (std::size_t i = 0; i < result.matches.size(); ++i)
    if (result.matches[i].archiveTriangle < 0) leftSection.push_back(static_cast<std::int32_t>(i));
  std::int32_t leftInArchive = 0;
  for (const bool m : archiveMatched) leftInArchive += m ? 0 : 1;
  const auto leftInSection = static_cast<std::int32_t>(leftSection.size());
  MeshChanges& changes = result.changes;
  changes.addedTriangles = std::max(0, leftInSection - leftInArchive);
  changes.removedTriangles = std::max(0, leftInArchive - leftInSection);
  if (leftInArchive == 0) return result;

  CellIndex corners(cell);  // the corners of the whole section, item 3 * triangle + corner
  for (std::size_t i = 0; i < section.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) corners.Add(section[i][k].position, static_cast<std::int32_t>(3 * i + k));
  corners.Sort();
  auto cornerAt = [&](std::int32_t item) -> const CompareCorner& {
    return section[static_cast<std::size_t>(item / 3)][static_cast<std::size_t>(item % 3)];
  };
  std::vector<bool> paired(section.size());
  std::vector<std::int32_t> moved;
  for (std::size_t a = 0; a < archive.size(); ++a) {
    if (archiveMatched[a]) continue;
    const CompareTriangle& was = archive[a];
    // A section triangle holding two of its corners in place, found through
    // the section's corners at its corners' places (a few dozen looked at
    // at most, for meshes that stand at one place).
    std::int32_t lost = -1, looked = 0;
    for (std::size_t k = 0; k < 3 && lost < 0; ++k)
      corners.Find(was[k].position, [&](std::int32_t item) {
        if (++looked > 64) return true;
        const auto s = static_cast<std::size_t>(item / 3);
        if (paired[s] || result.matches[s].archiveTriangle >= 0) return false;
        // Rotation that puts corner k of the archive triangle onto this corner.
        const std::size_t r = (k + 3 - static_cast<std::size_t>(item % 3)) % 3;
        std::int32_t inPlace = 0, off = -1;
        for (std::size_t j = 0; j < 3; ++j) {
          if (SamePlace(was[(j + r) % 3], section[s][j], tolerances)) ++inPlace;
          else off = static_cast<std::int32_t>((j + r) % 3);
        }
        if (inPlace != 2) return false;
        paired[s] = true;
        lost = was[static_cast<std::size_t>(off)].vertex;
        return true;
      });
    if (lost >= 0) {
      moved.push_back(lost);
      continue;
    }
    for (const CompareCorner& c : was) {
      const bool found =
          corners.Find(c.position, [&](std::int32_t item) { return SamePlace(cornerAt(item), c, tolerances); });
      if (!found) moved.push_back(c.vertex);
    }
  }
  std::sort(moved.begin(), moved.end());
  changes.movedVertices = static_cast<std::int32_t>(std::unique(moved.begin(), moved.end()) - moved.begin());
  if (changes.movedVertices == 0 && changes.addedTriangles == 0 && changes.removedTriangles == 0)
    changes.changedTriangles = leftInArchive;
  return result;
}

std::string DescribeChanges(const MeshChanges& changes) {
  std::vector<std::string> parts;
  if (changes.unreadable) parts.push_back("its geometry in the archive cannot be read whole");
  if (changes.movedVertices > 0) parts.push_back(Counted(changes.movedVertices, "vertex", "vertices") + " moved");
  if (changes.addedTriangles > 0) parts.push_back(Counted(changes.addedTriangles, "triangle", "triangles") + " added");
  if (changes.removedTriangles > 0)
    parts.push_back(Counted(changes.removedTriangles, "triangle", "triangles") + " removed");
  if (changes.changedTriangles > 0)
    parts.push_back(Counted(changes.changedTriangles, "triangle", "triangles") + " turned or joined anew");
  if (changes.normalCorners > 0)
    parts.push_back("normals changed on " + Counted(changes.normalCorners, "corner", "corners"));
  if (changes.uvCorners > 0)
    parts.push_back("texture coordinates changed on " + Counted(changes.uvCorners, "corner", "corners"));
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}
