// The software renderer of the tools: triangles of meshes drawn into an RGB
// picture with a depth buffer. It knows nothing of windows, archives or
// files; a caller hands it meshes and a camera and gets the picture's bytes.
//
// The same scene, camera and options give the same bytes with any number of
// threads and on every system we build for: corners are snapped to a grid of
// 1/256 pixel and covered pixels found with integer edge functions (top-left
// fill rule), every float is computed in one fixed order without fused
// multiply-adds, and the camera's angles go through our own sine and cosine,
// never the C library's.
//
// Axes: the tools' axis order (X, Y, Z as the OBJ export writes them), a
// right-handed frame whose Y is up. At yaw 0 and pitch 0 the camera looks
// along -Z: X points right and Y up in the picture. A triangle whose corners
// turn counter-clockwise seen from the camera shows its front face.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace render {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// One mesh. normals is empty (every triangle lit by its own face normal) or
// as long as positions (a normal per vertex; a zero or non-finite one means
// "none", and the triangle's face normal stands in for it). Normals of other
// lengths are ignored. Each triangle holds three indices into positions
// (and normals); a triangle with an index past the end is skipped and
// counted in Stats::badIndex.
struct Mesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<std::array<std::uint32_t, 3>> triangles;
};

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
};

// A mesh placed in the scene: every position is drawn at position + offset
// (summed in single precision). A highlighted item takes
// Options::highlightColour instead of Options::surfaceColour.
struct Item {
  const Mesh* mesh = nullptr;  // a null mesh draws nothing
  Vec3 offset;
  bool highlight = false;
};

struct Scene {
  std::vector<Item> items;
};

// The box around every finite vertex of the scene (position + offset, all
// three coordinates finite), used or not by a triangle. empty when there is
// none.
struct Bounds {
  bool empty = true;
  Vec3 min, max;
};
Bounds SceneBounds(const Scene& scene);

// An orbit camera around target. yaw turns about the Y axis (positive yaw
// moves the camera towards +X), pitch raises it above the XZ plane (positive
// looks down), both in degrees; distance is the camera's distance from
// target. pan shifts the view sideways (x to the right, y up, in scene
// units), so target no longer sits at the picture's centre. fieldOfView is
// the vertical angle of the picture in degrees (1 to 170).
//
// Perspective: only what lies in front of the near plane, at distance *
// NEAR_FRACTION before the camera, is drawn; a triangle it cuts is clipped
// there, so nothing behind the camera ever shows. Orthographic: the picture
// shows what a perspective camera would show at target's depth, at that
// scale, and everything before and behind target along the view direction is
// drawn (there is no eye to be behind).
//
// Every function here takes any values: a NaN or infinite target, yaw,
// pitch or pan counts as 0, pitch is held within -90 to 90, distance
// within MIN_DISTANCE to MAX_DISTANCE (NaN: 1) and fieldOfView within 1 to
// 170 (NaN: 40).
struct Camera {
  Vec3 target;
  float yaw = 30;
  float pitch = 20;
  float distance = 1;
  float panX = 0, panY = 0;
  bool orthographic = false;
  float fieldOfView = 40;
};
constexpr float NEAR_FRACTION = 1.0f / 256;
constexpr float DEFAULT_YAW = 30, DEFAULT_PITCH = 20;

// camera framed on bounds for a width x height picture: target at the box's
// centre, no pan, and the distance at which the sphere around the box fits
// the picture, so every vertex inside bounds lies inside the picture (and,
// in perspective, before the near plane) whatever yaw and pitch are. Keeps
// camera's yaw, pitch, projection and field of view. An empty box frames the
// origin at distance 1; a box of one point frames it as a sphere of radius 1.
Camera FrameCamera(const Camera& camera, const Bounds& bounds, int width, int height);
// The view a reset gives: yaw and pitch at their defaults, then framed;
// keeps the projection and field of view.
Camera ResetCamera(const Camera& camera, const Bounds& bounds, int width, int height);

// The helpers for a pointer. Each is a pure function of the camera and what
// the pointer did, in pixels of the picture.
//   Orbit: a drag by (dx, dy) turns the scene with the pointer, half a degree
//     a pixel; pitch stays within -90 to 90, yaw within -180 to 180.
//   Zoom: notches of a wheel, positive towards the scene; each divides the
//     distance by ZOOM_STEP (a negative count multiplies), within
//     MIN_DISTANCE to MAX_DISTANCE.
//   Pan: a drag by (dx, dy) moves the scene with the pointer: a point at
//     target's depth stays under it. height is the picture's height.
constexpr float ORBIT_DEGREES_PER_PIXEL = 0.5f;
constexpr float ZOOM_STEP = 1.125f;
constexpr float MIN_DISTANCE = 1e-6f, MAX_DISTANCE = 1e36f;
Camera Orbit(const Camera& camera, float dx, float dy);
Camera Zoom(const Camera& camera, int notches);
Camera Pan(const Camera& camera, float dx, float dy, int height);

// Where a point of the scene lands in a width x height picture: x to the
// right and y down in pixels from the picture's top-left corner (pixel
// (i, j) covers [i, i+1) x [j, j+1)). inFront is false for a point behind
// the near plane (perspective), whose x and y mean nothing then. This is the
// renderer's own projection, for tests and for callers that mark points.
struct ScreenPoint {
  float x = 0, y = 0;
  bool inFront = false;
};
ScreenPoint Project(const Camera& camera, int width, int height, Vec3 point);

// The largest picture side the renderer draws.
constexpr int MAX_PICTURE_SIZE = 8192;

struct Options {
  int width = 800, height = 600;  // 1 to MAX_PICTURE_SIZE each; others are brought within
  bool wireframe = false;         // the triangles' edges drawn over their faces
  Colour background{40, 44, 52};
  Colour surfaceColour{200, 200, 196};
  Colour highlightColour{255, 164, 48};
  // Dark blue: it shows on the lit surface and against the background alike.
  Colour wireColour{24, 64, 160};
};

// 3 bytes a pixel (red, green, blue), rows from the top, no padding.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// What a draw did with the scene's triangles. Every triangle is counted in
// triangles, and in at most one of badIndex and nonFinite; of the others,
// those the near plane cuts or removes are counted in clipped, and those of
// which some part reaches the rasteriser in drawn: in front of the near
// plane, not of zero area on the picture and with a pixel centre of the
// picture inside its bounding box (it may still be hidden, or cover no
// pixel centre itself). A mesh whose coordinates are all NaN or infinite
// draws nothing and has every triangle in nonFinite.
struct Stats {
  std::uint64_t triangles = 0;
  std::uint64_t drawn = 0;
  std::uint64_t nonFinite = 0;  // a corner's position + offset not finite, or beyond what the view can hold
  std::uint64_t badIndex = 0;   // an index past the mesh's positions
  std::uint64_t clipped = 0;    // cut or removed by the near plane (perspective)
};

struct Frame {
  Picture picture;
  Stats stats;
};

// Draws scenes with a pool of worker threads that lives as long as it does.
// One Draw at a time: a Renderer is not to be used from two threads at once.
// The buffers a frame needs are kept for the next one, so drawing the same
// kind of scene again into the same Picture allocates nothing. Draw throws
// only std::bad_alloc, when memory for a frame cannot be had.
class Renderer {
 public:
  // threads: how many threads draw, the calling one included; 0 takes one
  // per processor the system reports.
  explicit Renderer(int threads = 0);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  int Threads() const;

  // Draws scene as camera sees it into picture, resized to options' size
  // (its memory reused when it already has that size). The meshes must stay
  // unchanged until it returns.
  Stats Draw(const Scene& scene, const Camera& camera, const Options& options, Picture& picture);
  Frame Draw(const Scene& scene, const Camera& camera, const Options& options);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace render
