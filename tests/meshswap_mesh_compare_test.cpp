// Telling a modelling program's round trip from an edit: our export of a
// game-like archive, changed as the programs change it (measured: Blender's
// single-precision axis conversion, its normal noise and its six and four
// decimals, faces grouped out of order, Wings 3D's other first corner and
// normals of its own making, mm3d's "vn 0 0 0"), then put back by name. Untouched, every mesh comes
// back byte for byte; edited, only the edited mesh is rebuilt, with why.
#include "meshswap/mesh_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "meshpull/export_obj.h"
#include "meshswap/mesh_swap.h"
#include "model/mesh_list.h"

namespace {

using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& text) {
  Lines lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string JoinLines(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<double> Numbers(const std::string& line) {
  std::vector<double> numbers;
  double x = 0;
  for (const char* p = line.c_str() + line.find(' '); std::sscanf(p, "%lf", &x) == 1;) {
    numbers.push_back(x);
    p = std::strchr(p + 1, ' ');
    if (p == nullptr) break;
  }
  return numbers;
}

std::string Written(const char* kind, const std::vector<double>& numbers, int decimals) {
  std::string line = kind;
  char text[64];
  for (double x : numbers) {
    std::snprintf(text, sizeof text, " %.*f", decimals, x);
    line += text;
  }
  return line;
}

// What the programs do to a file, one change each (measured, see mesh_compare.h).
struct Perturbation {
  bool axisConversion = false;  // Blender: Y up to Z up and back, in single precision (4.4e-8 of the other axis)
  bool fixedDecimals = false;   // six decimals for positions and texture coordinates, four for normals
  bool normalNoise = false;     // custom normals written up to 6e-4 off per component
  bool facesReversed = false;   // the faces of each object in another order
  bool cornerRotated = false;   // each face from its second corner
  bool zeroNormals = false;     // "vn 0 0 0" for every normal
  bool ownNormals = false;      // Wings 3D: its first line, and every normal one it computed, not the file's
};

Lines Perturb(const Lines& in, const Perturbation& p) {
  Lines out;
  Lines faces;  // of the current object, for reversing
  auto flush = [&] {
    if (p.facesReversed) std::reverse(faces.begin(), faces.end());
    out.insert(out.end(), faces.begin(), faces.end());
    faces.clear();
  };
  int normal = 0;
  if (p.ownNormals) out.push_back("# Exported from Wings 3D 2.2.9");
  for (const std::string& line : in) {
    if (line.rfind("v ", 0) == 0 && (p.axisConversion || p.fixedDecimals)) {
      std::vector<double> v = Numbers(line);
      if (p.axisConversion) {
        // What Blender's conversion leaves, measured: cos 90 degrees in
        // single precision times the other coordinate, added in single
        // precision.
        const float k = 4.371139e-8f, y = static_cast<float>(v[1]), z = static_cast<float>(v[2]);
        v[1] = y + k * z;
        v[2] = z + k * y;
      }
      out.push_back(Written("v", v, p.fixedDecimals ? 6 : 9));
    } else if (line.rfind("vt ", 0) == 0 && p.fixedDecimals) {
      out.push_back(Written("vt", Numbers(line), 6));
    } else if (line.rfind("vn ", 0) == 0 && (p.normalNoise || p.fixedDecimals || p.zeroNormals || p.ownNormals)) {
      std::vector<double> n = Numbers(line);
      // Another direction (Wings's differ from the file's by up to 180 degrees, measured).
      if (p.ownNormals) n = {-n[1], n[2], n[0]};
      for (std::size_t k = 0; k < 3; ++k) {
        if (p.normalNoise) n[k] += ((normal * 3 + static_cast<int>(k)) % 3 - 1) * 6e-4;
        if (p.zeroNormals) n[k] = 0;
      }
      ++normal;
      out.push_back(p.zeroNormals ? "vn 0 0 0" : Written("vn", n, p.fixedDecimals ? 4 : 9));
    } else if (line.rfind("f ", 0) == 0) {
      std::string face = line;
      if (p.cornerRotated) {
        const std::size_t first = face.find(' ', 2);
        face = "f " + face.substr(first + 1) + " " + face.substr(2, first - 2);
      }
      faces.push_back(face);
    } else {
      if (line.rfind("o ", 0) == 0 || line == "g") flush();
      // Faces grouped as they are reordered: their groups go with the object.
      if (!(p.facesReversed && line.rfind("s ", 0) == 0)) out.push_back(line);
    }
  }
  flush();
  return out;
}

// The object whose "o" line is `name`: the index of its first line and of
// the line after it.
std::pair<std::size_t, std::size_t> ObjectLines(const Lines& lines, const std::string& name) {
  std::size_t begin = 0;
  while (lines[begin] != "o " + name) ++begin;
  std::size_t end = begin + 1;
  while (end < lines.size() && lines[end].rfind("o ", 0) != 0) ++end;
  return {begin, end};
}

std::size_t NthLine(const Lines& lines, std::pair<std::size_t, std::size_t> object, const char* kind, int n) {
  for (std::size_t i = object.first; i < object.second; ++i)
    if (lines[i].rfind(kind, 0) == 0 && n-- == 0) return i;
  ADD_FAILURE() << "no such line";
  return object.first;
}

// Edits of the mesh 'wing' (the terrain over +-500) as a modder makes them.
using Edit = std::function<void(Lines&)>;
Edit MoveFirstVertex(double by) {
  return [by](Lines& lines) {
    std::string& line = lines[NthLine(lines, ObjectLines(lines, "wing"), "v ", 0)];
    std::vector<double> v = Numbers(line);
    v[0] += by;
    line = Written("v", v, 9);
  };
}

}  // namespace

TEST(MeshCompare, ARoundTripsNoiseIsNoEditAndAnEditIsNamed) {
  const std::string source = fixture::fixturePath("game_like.dat"), obj = fixture::fixturePath("game_like.obj");
  const std::string output = fixture::fixturePath("game_like_out.dat");
  fixture::gameLikeArchive().writeTo(source);
  std::string exported;
  {
    File file = File::Open(source, File::Mode::Read);
    WriteObj(
        file, ScanArchive(file).meshes, false, [&](const char* d, std::size_t n) { exported.append(d, n); }, {},
        ObjOptions{true, true});
  }
  const Lines plain = SplitLines(exported);

  struct NoiseCase {
    const char* name;
    Perturbation perturbation;
  };
  const NoiseCase noises[] = {
      {"as exported", {}},
      {"single-precision axis conversion", {true, false, false, false, false, false, false}},
      {"fixed decimals", {false, true, false, false, false, false, false}},
      {"normal noise", {false, false, true, false, false, false, false}},
      {"faces reversed", {false, false, false, true, false, false, false}},
      {"another first corner", {false, false, false, false, true, false, false}},
      {"zero normals", {false, false, false, false, false, true, false}},
      {"Blender", {true, true, true, true, false, false, false}},
      {"Wings 3D", {false, false, false, false, true, false, true}},
      {"all of them", {true, true, true, true, true, true, true}},
  };
  struct EditCase {
    const char* name;
    Edit edit;
    std::string changes;  // "" for no edit
  };
  const EditCase edits[] = {
      {"untouched", nullptr, ""},
      {"a vertex moved by 0.5", MoveFirstVertex(0.5), "1 vertex moved"},
      // Twice the position tolerance of a mesh that reaches 500.
      {"a vertex moved by 0.001", MoveFirstVertex(0.001), "1 vertex moved"},
      {"a triangle removed",
       [](Lines& lines) {
         lines.erase(lines.begin() + static_cast<long>(NthLine(lines, ObjectLines(lines, "wing"), "f ", 0)));
       },
       "1 triangle removed"},
      {"a triangle added",
       [](Lines& lines) {
         const std::size_t at = NthLine(lines, ObjectLines(lines, "wing"), "f ", 0);
         lines.insert(lines.begin() + static_cast<long>(at), "f -1/-1 -2/-2 -3/-3");
       },
       "1 triangle added"},
      {"a triangle turned round",
       [](Lines& lines) {
         std::string& face = lines[NthLine(lines, ObjectLines(lines, "wing"), "f ", 3)];
         const std::size_t a = face.find(' ', 2), b = face.find(' ', a + 1);
         face = "f " + face.substr(a + 1, b - a - 1) + " " + face.substr(2, a - 2) + " " + face.substr(b + 1);
       },
       "1 triangle turned or joined anew"},
      {"a texture coordinate moved",
       [](Lines& lines) { lines[NthLine(lines, ObjectLines(lines, "wing"), "vt ", 5)] = "vt 0.5 0.5"; },
       "texture coordinates changed on 6 corners"},
      {"a normal tilted by a degree",
       [](Lines& lines) { lines[NthLine(lines, ObjectLines(lines, "wing"), "vn ", 5)] = "vn 0.01745 0.99985 0"; },
       "normals changed on 6 corners"},
  };
  const std::vector<MeshEntry> meshes = [&] {
    File file = File::Open(source, File::Mode::Read);
    return ScanArchive(file).meshes;
  }();
  for (const NoiseCase& noise : noises)
    for (const EditCase& edit : edits) {
      SCOPED_TRACE(std::string(noise.name) + ", " + edit.name);
      // A normal edit is no edit where the file's normals say nothing: zero,
      // or Wings 3D's own.
      const bool normalsSayNothing = noise.perturbation.zeroNormals || noise.perturbation.ownNormals;
      const std::string changes = normalsSayNothing && edit.changes.rfind("normals", 0) == 0 ? "" : edit.changes;
      Lines lines = plain;
      if (edit.edit) edit.edit(lines);
      fixture::writeFileBytes(obj, [&] {
        const std::string text = JoinLines(Perturb(lines, noise.perturbation));
        return fixture::Bytes(text.begin(), text.end());
      }());
      ObjTables tables;
      const MeshSwapReport report = RunMeshSwap(source, obj, output, tables, MeshSwapRequest{true, 0, false, false});
      ASSERT_EQ(report.meshes.size(), meshes.size());
      EXPECT_EQ(report.normalsCompared, !noise.perturbation.ownNormals);
      for (const SwappedMesh& m : report.meshes) {
        const bool edited = !changes.empty() && m.name == "wing";
        EXPECT_EQ(m.unchanged, !edited) << m.name << ": " << m.changes;
        if (edited) {
          EXPECT_EQ(m.changes, changes);
        }
      }
      if (changes.empty()) {
        EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(source));
      }
      if (noise.perturbation.zeroNormals) {
        EXPECT_GT(tables.counts.zeroNormals, 0);
      }
    }
}

// Normals of Wings 3D's own are passed over only in a file that Wings 3D
// wrote: without its first line they are normals that changed.
TEST(MeshCompare, OnlyWings3dsFirstLineTakesItsNormalsAsNothing) {
  const std::string source = fixture::fixturePath("own_normals.dat"), obj = fixture::fixturePath("own_normals.obj");
  fixture::gameLikeArchive().writeTo(source);
  std::string exported;
  {
    File file = File::Open(source, File::Mode::Read);
    WriteObj(
        file, ScanArchive(file).meshes, false, [&](const char* d, std::size_t n) { exported.append(d, n); }, {},
        ObjOptions{true, true});
  }
  Perturbation wings;
  wings.ownNormals = true;
  Lines lines = Perturb(SplitLines(exported), wings);
  for (const bool firstLine : {true, false}) {
    SCOPED_TRACE(firstLine);
    if (!firstLine) lines.erase(lines.begin());
    const std::string text = JoinLines(lines);
    fixture::writeFileBytes(obj, fixture::Bytes(text.begin(), text.end()));
    ObjTables tables;
    const MeshSwapReport report = RunMeshSwap(source, obj, source + ".out", tables, MeshSwapRequest{true, 0, false, true});
    EXPECT_EQ(report.normalsCompared, !firstLine);
    for (const SwappedMesh& m : report.meshes) {
      EXPECT_EQ(m.unchanged, firstLine) << m.name;
      if (!firstLine) {
        EXPECT_EQ(m.changes.rfind("normals changed on ", 0), 0u) << m.name << ": " << m.changes;
      }
    }
  }
}

// The tolerances are no looser than a round trip needs: just past them a
// mesh counts as changed.
TEST(MeshCompare, JustPastTheTolerancesIsAChange) {
  auto corner = [](double x, double y, double z) {
    CompareCorner c;
    c.position = {x, y, z};
    c.normal = {0, 0, 1};
    return c;
  };
  const std::vector<CompareTriangle> archive = {{corner(500, 0, 0), corner(501, 0, 0), corner(500, 1, 0)}};
  ObjTables tables;  // a file of whole numbers, written exactly
  EXPECT_DOUBLE_EQ(TolerancesFor(archive, tables).position, 501 * POSITION_NOISE);
  tables.positionDigits = {-6, 5};  // six decimals
  const CompareTolerances t = TolerancesFor(archive, tables);
  EXPECT_DOUBLE_EQ(t.position, 501 * POSITION_NOISE + 5e-7);
  EXPECT_DOUBLE_EQ(t.normalSine, NORMAL_ANGLE_SINE);
  for (const double off : {0.9, 1.1}) {
    SCOPED_TRACE(off);
    std::vector<CompareTriangle> moved = archive, tilted = archive;
    moved[0][1].position[1] += off * t.position;
    // sin(0.1 degrees) = 0.0017453: tilted by off times 0.1 degrees.
    tilted[0][2].normal = {0, 0.0017453 * off, std::sqrt(1 - 0.0017453 * off * 0.0017453 * off)};
    EXPECT_EQ(CompareMeshes(archive, moved, t).changes.movedVertices, off < 1 ? 0 : 1);
    EXPECT_EQ(CompareMeshes(archive, tilted, t).changes.normalCorners, off < 1 ? 0 : 1);
  }
}
