// Cutting the polygon of an OBJ face into triangles that cover exactly the
// polygon, each turning the way the polygon's corners turn.
//
// The polygon's way round is given by its Newell normal, the sum of
// (p[i] - p[0]) x (p[i+1] - p[0]): twice its area, pointing to the side from
// which its corners run counter-clockwise. It is independent of the corner
// the polygon starts at and works for corners that are not quite in one
// plane, as modelling programs write them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// A corner's position. Any axes will do, as long as all corners of one
// polygon use the same ones: the triangles turn as the polygon does in
// those axes, so in every other axes too.
using PolygonPoint = std::array<double, 3>;
// A triangle as three corner numbers of its polygon (0-based).
using CornerTriple = std::array<std::int32_t, 3>;

enum class PolygonCut {
  // The fan (0, 1, 2), (0, 2, 3), ... covers the polygon exactly: every
  // convex polygon, and any other whose corners all lie round corner 0 in
  // order, less than a full turn.
  Fan,
  // A simple polygon that the fan does not cover, cut by ear clipping on the
  // plane of its Newell normal.
  EarClipped,
  // Edges that cross or touch, repeated corners, or no area at all: cut as
  // well as ear clipping allows (no area: the fan).
  NotSimple,
};

// Cuts the polygon with the given corners (at least 3, in the file's order)
// into corners.size() - 2 triangles in `triangles` (cleared first), which use
// every corner. For Fan they are the fan exactly, in its order. For Fan and
// EarClipped the triangles' areas add up to the polygon's and every
// triangle's normal points the way of the polygon's Newell normal, as far as
// double precision tells. Fan costs one pass over the corners. Ear clipping
// looks for the corners that would lie in an ear through a Morton-order
// index of the corners, and the check for crossing edges sweeps across the
// polygon, so a polygon of tens of thousands of corners takes well under a
// second in the usual shapes.
PolygonCut TriangulatePolygon(std::span<const PolygonPoint> corners, std::vector<CornerTriple>& triangles);
