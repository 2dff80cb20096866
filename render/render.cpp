#include "render/render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "render/angles.h"
#include "render/pool.h"

// This file is built with -ffp-contract=off and -fno-math-errno (CMake): no
// multiply-add is fused, whatever the compiler, and std::sqrt is the
// processor's correctly rounded instruction. Every float below is computed
// in the order written.

namespace render {

namespace {

// ---- constants -------------------------------------------------------------------

constexpr int SUBPIXEL_BITS = 8;  // corners snap to 1/256 pixel
constexpr std::int64_t SUBPIXEL = 1 << SUBPIXEL_BITS;
constexpr std::int64_t HALF_PIXEL = SUBPIXEL / 2;
constexpr float SUBPIXEL_F = static_cast<float>(SUBPIXEL);
// Triangles are clipped to a guard band this many pixels each side of the
// picture's centre, so every snapped corner stays within 2^23 subpixels and
// every edge function within 2^48 (well inside 64 bits).
constexpr float GUARD_BAND = 16384;

constexpr int BAND_HEIGHT = 16;       // rows a raster task draws
constexpr int VERTEX_CHUNK = 16384;   // vertices a transform task handles
constexpr int TRIANGLE_CHUNK = 4096;  // triangles a setup task handles

// Light: from the viewer's side, a little from the upper left, in view
// space (x right, y up, z towards the viewer); a unit vector.
constexpr float LIGHT_X = -0.25f, LIGHT_Y = 0.35f, LIGHT_Z = 0.9022749f;
constexpr float AMBIENT = 0.3f, DIFFUSE = 0.7f;
constexpr float BACK_FACE = 0.6f;         // back faces are this much darker
constexpr float WIRE_HALF_WIDTH = 0.55f;  // pixels each side of an edge

constexpr float FRAME_MARGIN = 1.05f;
constexpr float MIN_FIELD_OF_VIEW = 1, MAX_FIELD_OF_VIEW = 170, DEFAULT_FIELD_OF_VIEW = 40;

// Outcode bits of a transformed vertex.
constexpr std::uint32_t BEHIND_NEAR = 1, PAST_RIGHT = 2, PAST_LEFT = 4, PAST_BOTTOM = 8, PAST_TOP = 16;
constexpr std::uint32_t NOT_FINITE = 32;

bool Finite(float v) { return v - v == 0.0f; }  // false for NaN and both infinities

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// v rounded to the nearest integer, halves away from zero; |v| < 2^30.
std::int32_t RoundToInt(float v) {
  std::int32_t i = static_cast<std::int32_t>(v);
  const float fraction = v - static_cast<float>(i);
  if (fraction >= 0.5f) ++i;
  if (fraction <= -0.5f) --i;
  return i;
}

// ---- the view of a frame ---------------------------------------------------------

Camera Sanitized(const Camera& c) {
  Camera s = c;
  if (!Finite(s.target.x) || !Finite(s.target.y) || !Finite(s.target.z)) s.target = Vec3{};
  if (!Finite(s.yaw)) s.yaw = 0;
  if (!Finite(s.pitch)) s.pitch = 0;
  s.pitch = Clamp(s.pitch, -90, 90);
  s.distance = s.distance == s.distance ? Clamp(s.distance, MIN_DISTANCE, MAX_DISTANCE) : 1;  // NaN: 1
  if (!Finite(s.panX)) s.panX = 0;
  if (!Finite(s.panY)) s.panY = 0;
  s.fieldOfView = s.fieldOfView == s.fieldOfView ? Clamp(s.fieldOfView, MIN_FIELD_OF_VIEW, MAX_FIELD_OF_VIEW)
                                                 : DEFAULT_FIELD_OF_VIEW;  // NaN: the default
  return s;
}

int ClampSize(int v) { return v < 1 ? 1 : (v > MAX_PICTURE_SIZE ? MAX_PICTURE_SIZE : v); }

// Everything a frame's vertices need, from the camera and the picture size.
struct View {
  float cosYaw, sinYaw, cosPitch, sinPitch;
  Vec3 target;
  float panX, panY, distance;
  bool perspective;
  float scale;  // pixels per scene unit: at depth 1 (perspective), anywhere (orthographic)
  float guard;  // GUARD_BAND in scene units (at depth 1 in perspective)
  float centreX, centreY;
  float nearDepth;
};

View MakeView(const Camera& camera, int width, int height) {
  const Camera c = Sanitized(camera);
  View v;
  const SinCos yaw = SinCosDegrees(c.yaw), pitch = SinCosDegrees(c.pitch);
  v.cosYaw = static_cast<float>(yaw.cos);
  v.sinYaw = static_cast<float>(yaw.sin);
  v.cosPitch = static_cast<float>(pitch.cos);
  v.sinPitch = static_cast<float>(pitch.sin);
  v.target = c.target;
  v.panX = c.panX;
  v.panY = c.panY;
  v.distance = c.distance;
  v.perspective = !c.orthographic;
  const SinCos half = SinCosDegrees(0.5 * c.fieldOfView);
  // Pixels per unit at depth 1: half the picture's height over tan(fov / 2).
  const double focal = 0.5 * height * half.cos / half.sin;
  v.scale = static_cast<float>(v.perspective ? focal : focal / c.distance);
  // Finite in perspective (the scale is at least 0.04); in orthographic at
  // the largest distances it may be infinite, and then nothing is past it.
  v.guard = GUARD_BAND / v.scale;
  v.centreX = 0.5f * static_cast<float>(width);
  v.centreY = 0.5f * static_cast<float>(height);
  v.nearDepth = c.distance * NEAR_FRACTION;
  return v;
}

// A vertex after the view: view-space position (x right, y up, depth along
// the view direction) and clip coordinates, screen = centre + scale * (X, Y) / W.
// The scale comes after the division, so a scene at the far end of the
// float range stays finite.
struct Transformed {
  float x, y, depth;
  float X, Y, W;
};

Transformed TransformPoint(const View& v, Vec3 p, Vec3 offset) {
  const float px = (p.x + offset.x) - v.target.x;
  const float py = (p.y + offset.y) - v.target.y;
  const float pz = (p.z + offset.z) - v.target.z;
  const float x1 = v.cosYaw * px - v.sinYaw * pz;
  const float z1 = v.sinYaw * px + v.cosYaw * pz;
  const float y2 = v.cosPitch * py - v.sinPitch * z1;
  const float z2 = v.sinPitch * py + v.cosPitch * z1;
  Transformed t;
  t.x = x1 - v.panX;
  t.y = y2 - v.panY;
  t.depth = v.distance - z2;
  t.X = t.x;
  t.Y = -t.y;
  t.W = v.perspective ? t.depth : 1.0f;
  return t;
}

float ScreenX(const View& v, float X, float W) { return v.centreX + v.scale * (X / W); }
float ScreenY(const View& v, float Y, float W) { return v.centreY + v.scale * (Y / W); }

std::uint32_t Outcode(const View& v, const Transformed& t) {
  if (!Finite(t.x) || !Finite(t.y) || !Finite(t.depth)) return NOT_FINITE;
  std::uint32_t code = 0;
  if (v.perspective && t.W < v.nearDepth) code |= BEHIND_NEAR;
  const float band = v.guard * t.W;  // may be infinite: then nothing is past it
  if (t.X > band) code |= PAST_RIGHT;
  if (t.X < -band) code |= PAST_LEFT;
  if (t.Y > band) code |= PAST_BOTTOM;
  if (t.Y < -band) code |= PAST_TOP;
  return code;
}

// |n . light| / |n| for a normal rotated into view space; -1 for a zero or
// non-finite normal.
float LightOfNormal(const View& v, Vec3 n) {
  const float x1 = v.cosYaw * n.x - v.sinYaw * n.z;
  const float z1 = v.sinYaw * n.x + v.cosYaw * n.z;
  const float y2 = v.cosPitch * n.y - v.sinPitch * z1;
  const float z2 = v.sinPitch * n.y + v.cosPitch * z1;
  const float lengthSquared = (x1 * x1 + y2 * y2) + z2 * z2;
  if (!(lengthSquared > 0) || !Finite(lengthSquared)) return -1;
  const float dot = (x1 * LIGHT_X + y2 * LIGHT_Y) + z2 * LIGHT_Z;
  return Clamp(std::fabs(dot) / std::sqrt(lengthSquared), 0, 1);
}

// ---- per-frame records -------------------------------------------------------------

// A vertex of the frame; its clip coordinates are (x, -y, W) with W its
// depth in perspective, 1 in orthographic.
struct VertexOut {
  float x, y, depth;  // view space
  float light;        // from the vertex normal; -1: none
  std::uint32_t code;
  std::int32_t fx, fy;  // snapped screen position (code 0 only)
  float key;            // depth key, larger is nearer (code 0 only)
};

// A triangle ready for the bands: its box of pixel centres, its corners and
// the planes of its depth key and shade. Kept small (60 bytes): an archive's frame writes and reads hundreds of
// thousands of them, and the edge functions follow from corner 0 and two
// edge vectors.
struct Setup {
  std::int16_t minX, maxX, minY, maxY;
  std::int32_t x0, y0;     // corner 0 in subpixels
  std::int32_t dx0, dy0;   // edge from corner 0 to 1
  std::int32_t dx1, dy1;   // edge from corner 1 to 2
  float key0, keyB, keyC;  // key = key0 + w1 * keyB + w2 * keyC
  float shade0, shadeB, shadeC;
  std::uint8_t red, green, blue;
};

// The edge functions of a setup: edge i runs from corner i to corner i + 1
// (mod 3), e(p) = dx * (p.y - a.y) - dy * (p.x - a.x), less 1 where the
// top-left rule leaves the edge's own pixel centres to the neighbour.
struct Edges {
  std::int64_t ax[3], ay[3], dx[3], dy[3], bias[3];
};

Edges EdgesOf(const Setup& s) {
  Edges e;
  e.dx[0] = s.dx0;
  e.dy[0] = s.dy0;
  e.dx[1] = s.dx1;
  e.dy[1] = s.dy1;
  e.dx[2] = -(e.dx[0] + e.dx[1]);
  e.dy[2] = -(e.dy[0] + e.dy[1]);
  e.ax[0] = s.x0;
  e.ay[0] = s.y0;
  e.ax[1] = e.ax[0] + e.dx[0];
  e.ay[1] = e.ay[0] + e.dy[0];
  e.ax[2] = e.ax[1] + e.dx[1];
  e.ay[2] = e.ay[1] + e.dy[1];
  for (int i = 0; i < 3; ++i) {
    // Top-left rule: a pixel centre on an edge belongs to the triangle on
    // whose left or top side the edge is, so a shared edge is drawn once.
    const bool topLeft = e.dy[i] < 0 || (e.dy[i] == 0 && e.dx[i] > 0);
    e.bias[i] = topLeft ? 0 : 1;
  }
  return e;
}

struct Corner {
  std::int32_t fx, fy;
  float key, shade;
};

struct ClipVertex {
  float X, Y, W, depth, light;
};

struct VertexTask {
  const Mesh* mesh;
  Vec3 offset;
  std::size_t first, count;  // the mesh's vertices [first, first + count)
  std::size_t out;           // where vertex `first` goes in the frame's vertices
};

struct TriangleTask {
  const Mesh* mesh;
  bool highlight;
  std::size_t first, count;  // the mesh's triangles
  std::size_t vertexBase;    // the mesh's vertex 0 in the frame's vertices
};

// What a setup task leaves for the raster tasks: its triangles and, for
// each band, which of them reach it (in triangle order).
struct Bin {
  std::vector<Setup> setups;
  std::vector<std::uint32_t> bandStart;  // bands + 1 entries
  std::vector<std::uint32_t> bandCount;
  std::vector<std::uint32_t> entries;
  Stats stats;
};

}  // namespace

// ---- the frame ---------------------------------------------------------------------

struct Renderer::State {
  explicit State(int threads) : pool(threads) {}
  Pool pool;
  std::vector<VertexOut> vertices;
  std::vector<VertexTask> vertexTasks;
  std::vector<TriangleTask> triangleTasks;
  std::vector<Bin> bins;
  std::vector<float> depth;
  std::vector<std::uint8_t> backgroundRow;  // one row of the background colour

  // This frame's.
  View view{};
  Options options;
  int bands = 0;

  void Transform(const VertexTask& task);
  void SetUp(const TriangleTask& task, Bin& bin);
  void Emit(Bin& bin, const Corner (&c)[3], const TriangleTask& task, bool& drawn) const;
  void EmitClipped(Bin& bin, const ClipVertex* polygon, int n, const TriangleTask& task, bool& drawn) const;
  void Raster(int band, Picture& picture);
};

void Renderer::State::Transform(const VertexTask& task) {
  const Mesh& mesh = *task.mesh;
  const bool normals = mesh.normals.size() == mesh.positions.size();
  for (std::size_t i = 0; i < task.count; ++i) {
    const std::size_t index = task.first + i;
    const Transformed t = TransformPoint(view, mesh.positions[index], task.offset);
    VertexOut& o = vertices[task.out + i];
    o.x = t.x;
    o.y = t.y;
    o.depth = t.depth;
    o.code = Outcode(view, t);
    o.light = normals ? LightOfNormal(view, mesh.normals[index]) : -1;
    if (o.code == 0) {
      o.fx = RoundToInt(ScreenX(view, t.X, t.W) * SUBPIXEL_F);
      o.fy = RoundToInt(ScreenY(view, t.Y, t.W) * SUBPIXEL_F);
      o.key = view.perspective ? 1.0f / t.W : -t.depth;
    } else {
      o.fx = o.fy = 0;
      o.key = 0;
    }
  }
}

namespace {

// A front face's shade for a light; Emit darkens back faces.
float ShadeOf(float light) { return AMBIENT + DIFFUSE * light; }

// The light of a triangle's own face, from its view-space corners.
float FaceLight(const VertexOut& a, const VertexOut& b, const VertexOut& c) {
  // View space has z towards the viewer: z = -depth.
  const float ux = b.x - a.x, uy = b.y - a.y, uz = a.depth - b.depth;
  const float vx = c.x - a.x, vy = c.y - a.y, vz = a.depth - c.depth;
  const float nx = uy * vz - uz * vy;
  const float ny = uz * vx - ux * vz;
  const float nz = ux * vy - uy * vx;
  const float lengthSquared = (nx * nx + ny * ny) + nz * nz;
  if (!(lengthSquared > 0) || !Finite(lengthSquared)) return 0;
  const float dot = (nx * LIGHT_X + ny * LIGHT_Y) + nz * LIGHT_Z;
  return Clamp(std::fabs(dot) / std::sqrt(lengthSquared), 0, 1);
}

std::int64_t CeilDiv(std::int64_t a) { return -((-a) >> SUBPIXEL_BITS); }  // ceil(a / 256)
std::int64_t FloorDiv(std::int64_t a) { return a >> SUBPIXEL_BITS; }       // floor(a / 256)

}  // namespace

// One snapped triangle into the bin, if its box holds a pixel centre of the
// picture and its area is not zero. Its winding on the screen tells its face.
void Renderer::State::Emit(Bin& bin, const Corner (&in)[3], const TriangleTask& task, bool& drawn) const {
  const std::int64_t area = (std::int64_t(in[1].fx) - in[0].fx) * (std::int64_t(in[2].fy) - in[0].fy) -
                            (std::int64_t(in[1].fy) - in[0].fy) * (std::int64_t(in[2].fx) - in[0].fx);
  if (area == 0) return;
  // Counter-clockwise in the view (y up) is clockwise on the screen (y
  // down), a negative area here: the front face. Corners are put in the
  // order of positive area for the edge functions.
  const bool back = area > 0;
  const Corner c[3] = {in[0], back ? in[1] : in[2], back ? in[2] : in[1]};
  const std::int64_t area2 = back ? area : -area;

  const std::int64_t minFx = std::min({c[0].fx, c[1].fx, c[2].fx}), maxFx = std::max({c[0].fx, c[1].fx, c[2].fx});
  const std::int64_t minFy = std::min({c[0].fy, c[1].fy, c[2].fy}), maxFy = std::max({c[0].fy, c[1].fy, c[2].fy});
  // Pixel i's centre is at i * 256 + 128.
  const std::int64_t minX = std::max<std::int64_t>(0, CeilDiv(minFx - HALF_PIXEL));
  const std::int64_t maxX = std::min<std::int64_t>(options.width - 1, FloorDiv(maxFx - HALF_PIXEL));
  const std::int64_t minY = std::max<std::int64_t>(0, CeilDiv(minFy - HALF_PIXEL));
  const std::int64_t maxY = std::min<std::int64_t>(options.height - 1, FloorDiv(maxFy - HALF_PIXEL));
  if (minX > maxX || minY > maxY) return;

  Setup s;
  s.minX = static_cast<std::int16_t>(minX);
  s.maxX = static_cast<std::int16_t>(maxX);
  s.minY = static_cast<std::int16_t>(minY);
  s.maxY = static_cast<std::int16_t>(maxY);
  s.x0 = c[0].fx;
  s.y0 = c[0].fy;
  s.dx0 = c[1].fx - c[0].fx;
  s.dy0 = c[1].fy - c[0].fy;
  s.dx1 = c[2].fx - c[1].fx;
  s.dy1 = c[2].fy - c[1].fy;
  // Edge 0 runs from corner 0 to 1 and weighs corner 2; edge 2 weighs corner 1.
  const float area2f = static_cast<float>(area2);
  s.key0 = c[0].key;
  s.keyB = (c[1].key - c[0].key) / area2f;
  s.keyC = (c[2].key - c[0].key) / area2f;
  const float shade0 = back ? c[0].shade * BACK_FACE : c[0].shade;
  const float shade1 = back ? c[1].shade * BACK_FACE : c[1].shade;
  const float shade2 = back ? c[2].shade * BACK_FACE : c[2].shade;
  s.shade0 = shade0;
  s.shadeB = (shade1 - shade0) / area2f;
  s.shadeC = (shade2 - shade0) / area2f;
  const Colour colour = task.highlight ? options.highlightColour : options.surfaceColour;
  s.red = colour.r;
  s.green = colour.g;
  s.blue = colour.b;
  bin.setups.push_back(s);
  drawn = true;
}

// A polygon left by clipping, in clip coordinates: projected, snapped and
// cut into a fan from its first corner.
void Renderer::State::EmitClipped(Bin& bin, const ClipVertex* polygon, int n, const TriangleTask& task,
                                  bool& drawn) const {
  Corner corners[9];
  // Clipped to the guard band, a corner lies within GUARD_BAND of the centre
  // but for rounding; a scene near the float range's end may still give
  // infinities here, and its triangle is left out.
  constexpr float LIMIT = 2 * GUARD_BAND + MAX_PICTURE_SIZE;
  for (int i = 0; i < n; ++i) {
    const ClipVertex& v = polygon[i];
    const float sx = ScreenX(view, v.X, v.W), sy = ScreenY(view, v.Y, v.W);
    if (!(sx > -LIMIT && sx < LIMIT && sy > -LIMIT && sy < LIMIT) || !Finite(v.depth) || !Finite(v.light)) return;
    corners[i].fx = RoundToInt(sx * SUBPIXEL_F);
    corners[i].fy = RoundToInt(sy * SUBPIXEL_F);
    corners[i].key = view.perspective ? 1.0f / v.W : -v.depth;
    corners[i].shade = ShadeOf(v.light);
  }
  for (int i = 1; i + 1 < n; ++i) {
    const Corner fan[3] = {corners[0], corners[i], corners[i + 1]};
    Emit(bin, fan, task, drawn);
  }
}

namespace {

// How far inside plane `plane` a clip vertex is (negative: outside).
float PlaneDistance(const View& view, int plane, const ClipVertex& v) {
  switch (plane) {
    case 0: return v.W - view.nearDepth;
    case 1: return view.guard * v.W - v.X;
    case 2: return view.guard * v.W + v.X;
    case 3: return view.guard * v.W - v.Y;
    default: return view.guard * v.W + v.Y;
  }
}

// The point where the edge from `inside` to `outside` meets the plane,
// always computed from the inside end, so that the two triangles sharing
// an edge get the same point.
ClipVertex Intersect(const ClipVertex& inside, float dIn, const ClipVertex& outside, float dOut) {
  const float t = dIn / (dIn - dOut);
  ClipVertex r;
  r.X = inside.X + t * (outside.X - inside.X);
  r.Y = inside.Y + t * (outside.Y - inside.Y);
  r.W = inside.W + t * (outside.W - inside.W);
  r.depth = inside.depth + t * (outside.depth - inside.depth);
  r.light = inside.light + t * (outside.light - inside.light);
  return r;
}

// Sutherland-Hodgman against one plane: polygon in[0..n) into out; returns
// the new count (at most n + 1).
int ClipAgainst(const View& view, int plane, const ClipVertex* in, int n, ClipVertex* out) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const ClipVertex& a = in[i];
    const ClipVertex& b = in[(i + 1) % n];
    const float da = PlaneDistance(view, plane, a), db = PlaneDistance(view, plane, b);
    if (da >= 0) out[count++] = a;
    if ((da >= 0) != (db >= 0)) out[count++] = da >= 0 ? Intersect(a, da, b, db) : Intersect(b, db, a, da);
  }
  return count;
}

}  // namespace

void Renderer::State::SetUp(const TriangleTask& task, Bin& bin) {
  const Mesh& mesh = *task.mesh;
  const std::size_t positions = mesh.positions.size();
  for (std::size_t t = task.first; t < task.first + task.count; ++t) {
    const std::array<std::uint32_t, 3>& tri = mesh.triangles[t];
    ++bin.stats.triangles;
    if (tri[0] >= positions || tri[1] >= positions || tri[2] >= positions) {
      ++bin.stats.badIndex;
      continue;
    }
    const VertexOut* v[3] = {&vertices[task.vertexBase + tri[0]], &vertices[task.vertexBase + tri[1]],
                             &vertices[task.vertexBase + tri[2]]};
    const std::uint32_t any = v[0]->code | v[1]->code | v[2]->code;
    if ((any & NOT_FINITE) != 0) {
      ++bin.stats.nonFinite;
      continue;
    }
    const bool nearCut = (any & BEHIND_NEAR) != 0;
    if (nearCut) ++bin.stats.clipped;
    if ((v[0]->code & v[1]->code & v[2]->code) != 0) continue;  // wholly outside one plane

    float light[3];
    bool faceNeeded = false;
    for (int i = 0; i < 3; ++i) faceNeeded = faceNeeded || v[i]->light < 0;
    const float face = faceNeeded ? FaceLight(*v[0], *v[1], *v[2]) : 0;
    for (int i = 0; i < 3; ++i) light[i] = v[i]->light < 0 ? face : v[i]->light;

    bool drawn = false;
    if (any == 0) {
      Corner c[3];
      for (int i = 0; i < 3; ++i) c[i] = Corner{v[i]->fx, v[i]->fy, v[i]->key, ShadeOf(light[i])};
      Emit(bin, c, task, drawn);
    } else {
      ClipVertex a[9], b[9];
      for (int i = 0; i < 3; ++i) {
        a[i] = ClipVertex{v[i]->x, -v[i]->y, view.perspective ? v[i]->depth : 1.0f, v[i]->depth, light[i]};
      }
      int n = 3;
      ClipVertex* from = a;
      ClipVertex* to = b;
      for (int plane = 0; plane < 5 && n >= 3; ++plane) {
        if ((any & (1u << plane)) == 0) continue;
        n = ClipAgainst(view, plane, from, n, to);
        std::swap(from, to);
      }
      if (n >= 3) EmitClipped(bin, from, n, task, drawn);
    }
    if (drawn) ++bin.stats.drawn;
  }

  // Which setups reach which band: counted, then listed in setup order.
  std::fill(bin.bandCount.begin(), bin.bandCount.end(), 0u);
  for (const Setup& s : bin.setups) {
    for (int b = s.minY / BAND_HEIGHT; b <= s.maxY / BAND_HEIGHT; ++b) ++bin.bandCount[b];
  }
  std::uint32_t total = 0;
  for (int b = 0; b < bands; ++b) {
    bin.bandStart[b] = total;
    total += bin.bandCount[b];
  }
  bin.bandStart[bands] = total;
  bin.entries.resize(total);
  std::fill(bin.bandCount.begin(), bin.bandCount.end(), 0u);
  for (std::uint32_t i = 0; i < bin.setups.size(); ++i) {
    const Setup& s = bin.setups[i];
    for (int b = s.minY / BAND_HEIGHT; b <= s.maxY / BAND_HEIGHT; ++b) {
      bin.entries[bin.bandStart[b] + bin.bandCount[b]++] = i;
    }
  }
}

void Renderer::State::Raster(int band, Picture& picture) {
  const int width = options.width;
  const int y0 = band * BAND_HEIGHT, y1 = std::min(options.height, y0 + BAND_HEIGHT);
  for (int y = y0; y < y1; ++y) {
    std::copy(backgroundRow.begin(), backgroundRow.end(), picture.rgb.begin() + std::size_t(y) * width * 3);
    std::fill_n(&depth[std::size_t(y) * width], width, -std::numeric_limits<float>::infinity());
  }
  const bool wire = options.wireframe;
  const Colour wc = options.wireColour;
  for (std::size_t b = 0; b < triangleTasks.size(); ++b) {
    const Bin& bin = bins[b];
    for (std::uint32_t e = bin.bandStart[band]; e < bin.bandStart[band + 1]; ++e) {
      const Setup& s = bin.setups[bin.entries[e]];
      const int rowFirst = std::max<int>(s.minY, y0), rowLast = std::min<int>(s.maxY, y1 - 1);
      const Edges edges = EdgesOf(s);
      const std::int64_t stepX0 = -edges.dy[0] * SUBPIXEL, stepY0 = edges.dx[0] * SUBPIXEL;
      const std::int64_t stepX1 = -edges.dy[1] * SUBPIXEL, stepY1 = edges.dx[1] * SUBPIXEL;
      const std::int64_t stepX2 = -edges.dy[2] * SUBPIXEL, stepY2 = edges.dx[2] * SUBPIXEL;
      // The edge functions at the centre of pixel (minX, rowFirst).
      const std::int64_t px = std::int64_t(s.minX) * SUBPIXEL + HALF_PIXEL;
      const std::int64_t py = std::int64_t(rowFirst) * SUBPIXEL + HALF_PIXEL;
      std::int64_t rowEdge[3];
      for (int i = 0; i < 3; ++i) {
        rowEdge[i] = edges.dx[i] * (py - edges.ay[i]) - edges.dy[i] * (px - edges.ax[i]) - edges.bias[i];
      }
      float wireLimit[3] = {0, 0, 0};
      if (wire) {
        for (int i = 0; i < 3; ++i) {
          const float dx = static_cast<float>(edges.dx[i]), dy = static_cast<float>(edges.dy[i]);
          // The edge function is the distance to the edge times its length,
          // both in subpixels.
          wireLimit[i] = WIRE_HALF_WIDTH * SUBPIXEL_F * std::sqrt(dx * dx + dy * dy);
        }
      }
      for (int y = rowFirst; y <= rowLast; ++y, rowEdge[0] += stepY0, rowEdge[1] += stepY1, rowEdge[2] += stepY2) {
        std::int64_t e0 = rowEdge[0], e1 = rowEdge[1], e2 = rowEdge[2];
        float* depthRow = &depth[std::size_t(y) * width];
        std::uint8_t* row = &picture.rgb[std::size_t(y) * width * 3];
        for (int x = s.minX; x <= s.maxX; ++x, e0 += stepX0, e1 += stepX1, e2 += stepX2) {
          if ((e0 | e1 | e2) < 0) continue;
          // e2 weighs corner 1, e0 corner 2.
          const float w1 = static_cast<float>(e2), w2 = static_cast<float>(e0);
          const float key = s.key0 + w1 * s.keyB + w2 * s.keyC;
          if (!(key > depthRow[x])) continue;
          depthRow[x] = key;
          std::uint8_t* p = row + 3 * x;
          if (wire &&
              (static_cast<float>(e0) < wireLimit[0] || static_cast<float>(e1) < wireLimit[1] || w1 < wireLimit[2])) {
            p[0] = wc.r;
            p[1] = wc.g;
            p[2] = wc.b;
            continue;
          }
          const float shade = s.shade0 + w1 * s.shadeB + w2 * s.shadeC;
          int level = static_cast<int>(shade * 256.0f + 0.5f);
          level = level < 0 ? 0 : (level > 256 ? 256 : level);
          p[0] = static_cast<std::uint8_t>((s.red * level) >> 8);
          p[1] = static_cast<std::uint8_t>((s.green * level) >> 8);
          p[2] = static_cast<std::uint8_t>((s.blue * level) >> 8);
        }
      }
    }
  }
}

// ---- Renderer ------------------------------------------------------------------------

namespace {
int ThreadCount(int requested) {
  if (requested > 0) return std::min(requested, 256);
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(std::min(n, 256u));
}
}  // namespace

Renderer::Renderer(int threads) : state_(std::make_unique<State>(ThreadCount(threads))) {}
Renderer::~Renderer() = default;
int Renderer::Threads() const { return state_->pool.Threads(); }

Stats Renderer::Draw(const Scene& scene, const Camera& camera, const Options& options, Picture& picture) {
  State& st = *state_;
  st.options = options;
  st.options.width = ClampSize(options.width);
  st.options.height = ClampSize(options.height);
  const int width = st.options.width, height = st.options.height;
  st.view = MakeView(camera, width, height);
  st.bands = (height + BAND_HEIGHT - 1) / BAND_HEIGHT;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(std::size_t(width) * height * 3);
  st.depth.resize(std::size_t(width) * height);
  st.backgroundRow.resize(std::size_t(width) * 3);
  for (std::size_t i = 0; i < st.backgroundRow.size(); i += 3) {
    st.backgroundRow[i] = options.background.r;
    st.backgroundRow[i + 1] = options.background.g;
    st.backgroundRow[i + 2] = options.background.b;
  }

  // The tasks of this frame, item by item.
  st.vertexTasks.clear();
  st.triangleTasks.clear();
  std::size_t vertexCount = 0;
  for (const Item& item : scene.items) {
    if (item.mesh == nullptr) continue;
    const Mesh& mesh = *item.mesh;
    for (std::size_t first = 0; first < mesh.positions.size(); first += VERTEX_CHUNK) {
      const std::size_t count = std::min<std::size_t>(VERTEX_CHUNK, mesh.positions.size() - first);
      st.vertexTasks.push_back(VertexTask{&mesh, item.offset, first, count, vertexCount + first});
    }
    for (std::size_t first = 0; first < mesh.triangles.size(); first += TRIANGLE_CHUNK) {
      const std::size_t count = std::min<std::size_t>(TRIANGLE_CHUNK, mesh.triangles.size() - first);
      st.triangleTasks.push_back(TriangleTask{&mesh, item.highlight, first, count, vertexCount});
    }
    vertexCount += mesh.positions.size();
  }
  st.vertices.resize(vertexCount);
  if (st.bins.size() < st.triangleTasks.size()) st.bins.resize(st.triangleTasks.size());
  for (std::size_t i = 0; i < st.triangleTasks.size(); ++i) {
    Bin& bin = st.bins[i];
    bin.setups.clear();
    bin.entries.clear();
    bin.bandStart.assign(st.bands + 1, 0);
    bin.bandCount.assign(st.bands, 0);
    bin.stats = Stats{};
  }

  auto transform = [&](int i) { st.Transform(st.vertexTasks[i]); };
  st.pool.Run(static_cast<int>(st.vertexTasks.size()), transform);
  auto setUp = [&](int i) { st.SetUp(st.triangleTasks[i], st.bins[i]); };
  st.pool.Run(static_cast<int>(st.triangleTasks.size()), setUp);
  auto raster = [&](int band) { st.Raster(band, picture); };
  st.pool.Run(st.bands, raster);

  Stats total;
  for (std::size_t i = 0; i < st.triangleTasks.size(); ++i) {
    const Bin& bin = st.bins[i];
    total.triangles += bin.stats.triangles;
    total.drawn += bin.stats.drawn;
    total.nonFinite += bin.stats.nonFinite;
    total.badIndex += bin.stats.badIndex;
    total.clipped += bin.stats.clipped;
  }
  return total;
}

Frame Renderer::Draw(const Scene& scene, const Camera& camera, const Options& options) {
  Frame frame;
  frame.stats = Draw(scene, camera, options, frame.picture);
  return frame;
}

// ---- bounds and camera helpers ---------------------------------------------------------

Bounds SceneBounds(const Scene& scene) {
  Bounds b;
  for (const Item& item : scene.items) {
    if (item.mesh == nullptr) continue;
    for (const Vec3& p : item.mesh->positions) {
      const Vec3 q{p.x + item.offset.x, p.y + item.offset.y, p.z + item.offset.z};
      if (!Finite(q.x) || !Finite(q.y) || !Finite(q.z)) continue;
      if (b.empty) {
        b.min = b.max = q;
        b.empty = false;
        continue;
      }
      b.min = Vec3{std::min(b.min.x, q.x), std::min(b.min.y, q.y), std::min(b.min.z, q.z)};
      b.max = Vec3{std::max(b.max.x, q.x), std::max(b.max.y, q.y), std::max(b.max.z, q.z)};
    }
  }
  return b;
}

Camera FrameCamera(const Camera& camera, const Bounds& bounds, int width, int height) {
  Camera c = Sanitized(camera);
  c.panX = c.panY = 0;
  if (bounds.empty) {
    c.target = Vec3{};
    c.distance = 1;
    return c;
  }
  // In double: a box across the whole float range has a centre and a radius
  // that a float sum would overflow.
  const double cx = 0.5 * (double(bounds.min.x) + double(bounds.max.x));
  const double cy = 0.5 * (double(bounds.min.y) + double(bounds.max.y));
  const double cz = 0.5 * (double(bounds.min.z) + double(bounds.max.z));
  c.target = Vec3{static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(cz)};
  // The radius around the target as a float holds it, rounding and all.
  const double hx = std::max(double(bounds.max.x) - c.target.x, double(c.target.x) - bounds.min.x);
  const double hy = std::max(double(bounds.max.y) - c.target.y, double(c.target.y) - bounds.min.y);
  const double hz = std::max(double(bounds.max.z) - c.target.z, double(c.target.z) - bounds.min.z);
  double radius = std::sqrt((hx * hx + hy * hy) + hz * hz);
  if (!(radius > 0)) radius = 1;
  // The sphere fits the picture when the distance is radius / sin of the
  // smaller half angle (vertical, or horizontal from the aspect); then it
  // also lies before the near plane and inside the orthographic picture.
  const SinCos half = SinCosDegrees(0.5 * c.fieldOfView);
  const double tanVertical = half.sin / half.cos;
  const double tanHorizontal = tanVertical * ClampSize(width) / ClampSize(height);
  const double sinHorizontal = tanHorizontal / std::sqrt(1 + tanHorizontal * tanHorizontal);
  const double sinSmaller = std::min(half.sin, sinHorizontal);
  const double distance = radius * FRAME_MARGIN / sinSmaller;
  c.distance = static_cast<float>(std::min<double>(std::max<double>(distance, MIN_DISTANCE), MAX_DISTANCE));
  return c;
}

Camera ResetCamera(const Camera& camera, const Bounds& bounds, int width, int height) {
  Camera c = camera;
  c.yaw = DEFAULT_YAW;
  c.pitch = DEFAULT_PITCH;
  return FrameCamera(c, bounds, width, height);
}

Camera Orbit(const Camera& camera, float dx, float dy) {
  Camera c = Sanitized(camera);
  if (!Finite(dx)) dx = 0;
  if (!Finite(dy)) dy = 0;
  double yaw = double(c.yaw) - double(dx) * ORBIT_DEGREES_PER_PIXEL;
  yaw -= 360.0 * static_cast<double>(static_cast<long long>(yaw / 360.0));  // (-360, 360)
  if (yaw > 180) yaw -= 360;
  if (yaw < -180) yaw += 360;
  c.yaw = static_cast<float>(yaw);
  c.pitch = static_cast<float>(std::min(90.0, std::max(-90.0, double(c.pitch) + double(dy) * ORBIT_DEGREES_PER_PIXEL)));
  return c;
}

Camera Zoom(const Camera& camera, int notches) {
  Camera c = Sanitized(camera);
  const int steps = std::min(notches < 0 ? -notches : notches, 1000);
  for (int i = 0; i < steps && c.distance > MIN_DISTANCE && c.distance < MAX_DISTANCE; ++i) {
    c.distance = notches > 0 ? c.distance / ZOOM_STEP : c.distance * ZOOM_STEP;
  }
  c.distance = Clamp(c.distance, MIN_DISTANCE, MAX_DISTANCE);
  return c;
}

Camera Pan(const Camera& camera, float dx, float dy, int height) {
  Camera c = Sanitized(camera);
  if (!Finite(dx)) dx = 0;
  if (!Finite(dy)) dy = 0;
  const SinCos half = SinCosDegrees(0.5 * c.fieldOfView);
  // Scene units a pixel at target's depth: the picture's height is 2 d tan(fov / 2).
  const double unitsPerPixel = 2.0 * c.distance * (half.sin / half.cos) / ClampSize(height);
  c.panX = static_cast<float>(double(c.panX) - double(dx) * unitsPerPixel);
  c.panY = static_cast<float>(double(c.panY) + double(dy) * unitsPerPixel);
  return c;
}

ScreenPoint Project(const Camera& camera, int width, int height, Vec3 point) {
  const View view = MakeView(camera, ClampSize(width), ClampSize(height));
  const Transformed t = TransformPoint(view, point, Vec3{});
  ScreenPoint s;
  s.inFront = !view.perspective || t.W >= view.nearDepth;
  s.x = ScreenX(view, t.X, t.W);
  s.y = ScreenY(view, t.Y, t.W);
  return s;
}

}  // namespace render
