// Telling a mesh that a modelling program only read and wrote again from one
// that was edited: the archive's triangles against the triangles of an OBJ
// file's section, as a round trip through such a program changes them and
// no looser.
//
// What a round trip changes, measured with Blender 3.4 (both importers and
// exporters, every option that keeps the geometry):
// - positions: its axis conversion in single precision adds up to 4.4e-8
//   times the mesh's largest coordinate (cos 90 degrees in f32 times the
//   other axis), and it writes six decimals;
// - normals: kept as custom split normals, written up to 0.008 degrees off
//   (and with four decimals);
// - texture coordinates: up to 6.1e-8 off, six decimals;
// - the order of the triangles (faces grouped by smoothing group) and, in
//   other programs, which corner comes first.
// So positions may lie POSITION_NOISE times the mesh's reach (its largest
// coordinate) off, plus the text precision of the file; texture
// coordinates the same relative to max(1, their reach); normals
// NORMAL_ANGLE_SINE apart in direction, plus their text precision. A
// triangle is the same when its three corners are, in the same cyclic
// order, wherever it stands in the list and whichever corner comes first.
// Smoothing groups are not compared: modelling programs keep none.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "meshswap/obj_reader.h"

// 1e-6 of the reach: more than twenty times the axis conversion's error.
inline constexpr double POSITION_NOISE = 1e-6;
// sin(0.1 degrees): a dozen times the largest normal error measured, and
// far below any change of shading that can be seen.
inline constexpr double NORMAL_ANGLE_SINE = 0.0017453283658983088;

struct CompareCorner {
  std::array<double, 3> position{};  // tool axes
  std::array<double, 2> uv{};        // (u, v) as the OBJ file has them
  std::array<double, 3> normal{};    // tool axes; zero: no normal to compare
  std::int32_t vertex = 0;           // the archive's vertex number (archive side only)
};
using CompareTriangle = std::array<CompareCorner, 3>;

struct CompareTolerances {
  double position = 0;  // per axis
  double uv = 0;
  double normalSine = NORMAL_ANGLE_SINE;
};

// The tolerances for a mesh whose archive triangles are given, read back
// from a file written as `tables` says (its ObjDigits).
CompareTolerances TolerancesFor(std::span<const CompareTriangle> archive, const ObjTables& tables);

// What differs, counted for the summary.
struct MeshChanges {
  std::int32_t movedVertices = 0;     // archive vertices whose place no corner of the section holds
  std::int32_t addedTriangles = 0;    // more triangles in the section than in the archive
  std::int32_t removedTriangles = 0;  // fewer
  std::int32_t changedTriangles = 0;  // otherwise unmatched: turned round, joined anew
  std::int32_t normalCorners = 0;     // corners of matched triangles whose normals differ
  std::int32_t uvCorners = 0;         // whose texture coordinates differ
  bool unreadable = false;            // the archive's mesh could not be read whole

  bool Unchanged() const {
    return !unreadable && movedVertices == 0 && addedTriangles == 0 && removedTriangles == 0 && changedTriangles == 0 &&
           normalCorners == 0 && uvCorners == 0;
  }
};

// A section triangle's archive counterpart: its corner k is the archive
// triangle's corner (k + rotation) % 3; sameNormal[k] when that corner's
// normals agree (or the section gives none).
struct TriangleMatch {
  std::int32_t archiveTriangle = -1;  // -1: none
  std::int32_t rotation = 0;
  std::array<bool, 3> sameNormal{};
};

struct MeshComparison {
  MeshChanges changes;
  std::vector<TriangleMatch> matches;  // one per section triangle
};

// Matches every section triangle to an archive triangle at the same place
// (with the same texture coordinates and normals first, then by place
// alone), each archive triangle used once. Takes O(n log n) for n
// triangles.
MeshComparison CompareMeshes(std::span<const CompareTriangle> archive, std::span<const CompareTriangle> section,
                             const CompareTolerances& tolerances);

// The changes as the summary names them: "12 vertices moved, 3 triangles
// added, normals changed on 40 corners"; empty when there are none.
std::string DescribeChanges(const MeshChanges& changes);
