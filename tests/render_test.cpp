// The renderer: golden pictures, byte for byte, drawn with 1, 2 and 8
// threads (the Windows build compares the same files under wine), and the
// rules that need no picture: framing, near-plane clipping, non-finite
// coordinates, bad indices, the fill rule, the faces' light, the camera's
// helpers.
//
// MESH_RENDER_UPDATE_GOLDEN=1 writes the golden pictures anew into
// tests/data/render/ (look at each before committing it); a picture that
// differs from its golden one is written to render-actual/ in the build
// folder.
#include "render/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "fixtures/meshes.h"
#include "platform/png.h"
#include "render/angles.h"
#include "tests/support/png_decode.h"

namespace {

using render::Camera;
using render::Mesh;
using render::Vec3;

// ---- meshes ------------------------------------------------------------------------
// Built with our own sine and cosine: the C libraries' differ in their last
// bits, and so would the meshes, and the pictures, of the two builds.

void AddQuad(Mesh& m, Vec3 centre, Vec3 u, Vec3 v, Vec3 normal) {
  const auto at = static_cast<std::uint32_t>(m.positions.size());
  const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    m.positions.push_back(Vec3{centre.x + su[i] * u.x + sv[i] * v.x, centre.y + su[i] * u.y + sv[i] * v.y,
                               centre.z + su[i] * u.z + sv[i] * v.z});
    m.normals.push_back(normal);
  }
  m.triangles.push_back({at, at + 1, at + 2});
  m.triangles.push_back({at, at + 2, at + 3});
}

// A cube of side 2 around the origin, counter-clockwise seen from outside,
// a normal per corner of each face. openTop leaves out the +Y face.
Mesh Cube(bool openTop = false) {
  Mesh m;
  const Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1}, nX{-1, 0, 0}, nY{0, -1, 0}, nZ{0, 0, -1};
  AddQuad(m, X, Y, Z, X);  // u x v = n for each face
  AddQuad(m, nX, Z, Y, nX);
  if (!openTop) AddQuad(m, Y, Z, X, Y);
  AddQuad(m, nY, X, Z, nY);
  AddQuad(m, Z, X, Y, Z);
  AddQuad(m, nZ, Y, X, nZ);
  return m;
}

// Every face turned the other way and every normal pointing in.
Mesh InsideOut(Mesh m) {
  for (auto& t : m.triangles) std::swap(t[1], t[2]);
  for (Vec3& n : m.normals) n = Vec3{-n.x, -n.y, -n.z};
  return m;
}

// An L-shaped prism: concave, and without normals (each face lit by its own).
Mesh LPrism() {
  Mesh m;
  const float outline[6][2] = {{0, 0}, {2, 0}, {2, 0.7f}, {0.7f, 0.7f}, {0.7f, 2}, {0, 2}};  // counter-clockwise
  const float h = 0.35f;
  for (int i = 0; i < 6; ++i) m.positions.push_back(Vec3{outline[i][0] - 1, outline[i][1] - 1, h});
  for (int i = 0; i < 6; ++i) m.positions.push_back(Vec3{outline[i][0] - 1, outline[i][1] - 1, -h});
  // Caps as two rectangles each: (0 1 2 3) and (0 3 4 5).
  const std::uint32_t cap[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};
  for (const auto& t : cap) {
    m.triangles.push_back({t[0], t[1], t[2]});
    m.triangles.push_back({t[0] + 6, t[2] + 6, t[1] + 6});
  }
  for (std::uint32_t i = 0; i < 6; ++i) {
    const std::uint32_t j = (i + 1) % 6;
    m.triangles.push_back({i + 6, j + 6, j});
    m.triangles.push_back({i + 6, j, i});
  }
  return m;
}

// One triangle facing the camera of yaw 0, pitch 0 (counter-clockwise seen
// from +Z), or turned away.
Mesh FacingTriangle(bool away) {
  Mesh m;
  m.positions = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
  m.triangles = {{0, 1, 2}};
  if (away) std::swap(m.triangles[0][1], m.triangles[0][2]);
  return m;
}

render::Scene SceneOf(const Mesh& mesh) { return render::Scene{{render::Item{&mesh, {}, false}}}; }

render::Options Small(int width = 160, int height = 120) {
  render::Options o;
  o.width = width;
  o.height = height;
  return o;
}

Camera Framed(const render::Scene& scene, const render::Options& o, float yaw = render::DEFAULT_YAW,
              float pitch = render::DEFAULT_PITCH, bool ortho = false) {
  Camera c;
  c.yaw = yaw;
  c.pitch = pitch;
  c.orthographic = ortho;
  return render::FrameCamera(c, render::SceneBounds(scene), o.width, o.height);
}

std::size_t PixelsNot(const render::Picture& p, render::Colour c) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < p.rgb.size(); i += 3) n += p.rgb[i] != c.r || p.rgb[i + 1] != c.g || p.rgb[i + 2] != c.b;
  return n;
}

const std::uint8_t* Pixel(const render::Picture& p, int x, int y) { return &p.rgb[(std::size_t(y) * p.width + x) * 3]; }

bool IsBackground(const render::Picture& p, int x, int y, render::Colour c) {
  const std::uint8_t* px = Pixel(p, x, y);
  return px[0] == c.r && px[1] == c.g && px[2] == c.b;
}

// ---- golden pictures -----------------------------------------------------------------

void ExpectGolden(const std::string& name, const render::Picture& picture) {
  const std::string golden = std::string(TESTDATA_DIR) + "/render/" + name + ".png";
  const char* update = std::getenv("MESH_RENDER_UPDATE_GOLDEN");
  if (update != nullptr && *update != '\0') {
    ASSERT_TRUE(png_test::WriteFileBytes(golden, png::EncodeRgb(picture.width, picture.height, picture.rgb)));
    std::printf("wrote %s\n", golden.c_str());
    return;
  }
  const std::vector<unsigned char> file = png_test::ReadFileBytes(golden);
  const png_test::Decoded expected = png_test::DecodeRgb(file);
  ASSERT_TRUE(expected.ok) << golden << ": " << expected.error;
  std::size_t differing = 0;
  if (expected.width == picture.width && expected.height == picture.height) {
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
      differing += picture.rgb[i] != expected.rgb[i] || picture.rgb[i + 1] != expected.rgb[i + 1] ||
                   picture.rgb[i + 2] != expected.rgb[i + 2];
    }
    if (differing == 0) {
      // The same pixels give the same file on both systems too (meshtool's
      // pictures are compared byte for byte across them): the same filters,
      // and the same zlib (1.2.13 in both of Debian's builds).
      EXPECT_TRUE(png::EncodeRgb(picture.width, picture.height, picture.rgb) == file)
          << name << ": the pixels match, the PNG bytes do not: another zlib than the one that wrote " << golden << "?";
      return;
    }
  }
  std::filesystem::create_directories(RENDER_ACTUAL_DIR);
  const std::string actual = std::string(RENDER_ACTUAL_DIR) + "/" + name + ".png";
  png_test::WriteFileBytes(actual, png::EncodeRgb(picture.width, picture.height, picture.rgb));
  ADD_FAILURE() << name << ": " << picture.width << "x" << picture.height << " with " << differing << " pixels unlike "
                << golden << " (" << expected.width << "x" << expected.height << "); the picture drawn is " << actual;
}

struct GoldenCase {
  const char* name;
  render::Scene scene;
  Camera camera;
  render::Options options;
  // What the stats must say: near-plane cuts expected or not.
  bool clipped;
};

}  // namespace

TEST(RenderGolden, PicturesMatchWithAnyThreadCount) {
  const Mesh cube = Cube(), openBox = Cube(true), insideOut = InsideOut(Cube()),
             torus = fixture::Torus(1.0f, 0.4f, 32, 16), coarseTorus = fixture::Torus(1.0f, 0.4f, 12, 8),
             prism = LPrism();
  std::vector<GoldenCase> cases;
  {
    GoldenCase c{"cube", SceneOf(cube), {}, Small(), false};
    c.camera = Framed(c.scene, c.options);
    cases.push_back(c);
  }
  {
    GoldenCase c{"cube_ortho_wire", SceneOf(cube), {}, Small(), false};
    c.options.wireframe = true;
    c.camera = Framed(c.scene, c.options, -35, 30, true);
    cases.push_back(c);
  }
  {
    GoldenCase c{"torus", SceneOf(torus), {}, Small(), false};
    c.camera = Framed(c.scene, c.options, 20, 35);
    cases.push_back(c);
  }
  {
    GoldenCase c{"torus_wire_ortho", SceneOf(coarseTorus), {}, Small(200, 150), false};
    c.options.wireframe = true;
    c.camera = Framed(c.scene, c.options, 20, 35, true);
    cases.push_back(c);
  }
  {
    GoldenCase c{"l_prism_no_normals", SceneOf(prism), {}, Small(), false};
    c.camera = Framed(c.scene, c.options, 25, 20);
    cases.push_back(c);
  }
  {
    // Left an inside-out cube, right a cube: the one shows its back faces,
    // darker. Front, an open box from above: outside lit, inside darker.
    GoldenCase c{"inside_out", {}, {}, Small(), false};
    c.scene.items = {
        {&insideOut, {-1.4f, 0, 0}, false}, {&cube, {1.4f, 0, 0}, false}, {&openBox, {0, -0.4f, 2.6f}, false}};
    c.camera = Framed(c.scene, c.options, 0, 35);
    cases.push_back(c);
  }
  {
    // The camera just above the torus's tube, looking along the ring: the
    // tube runs on under and behind the camera, where the near plane cuts it.
    GoldenCase c{"torus_close_up", SceneOf(torus), {}, Small(), true};
    c.camera.target = Vec3{-0.64f, 0.26f, 1};
    c.camera.yaw = 90;
    c.camera.pitch = 20;
    c.camera.distance = 1;
    c.camera.fieldOfView = 70;
    cases.push_back(c);
  }
  {
    // A whole archive: every mesh at its offset, the selected one highlighted.
    GoldenCase c{"scene_highlight", {}, {}, Small(), false};
    c.scene.items = {{&cube, {-3, 0, 0}, false},
                     {&torus, {0, 0, 0}, true},
                     {&prism, {3, 0.5f, 0}, false},
                     {&openBox, {0, 0, -3}, false}};
    c.camera = Framed(c.scene, c.options);
    cases.push_back(c);
  }

  render::Renderer one(1), two(2), eight(8);
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const render::Frame frame = one.Draw(c.scene, c.camera, c.options);
    EXPECT_GT(frame.stats.drawn, 0u);
    EXPECT_EQ(frame.stats.clipped > 0, c.clipped) << frame.stats.clipped;
    EXPECT_EQ(frame.stats.nonFinite + frame.stats.badIndex, 0u);
    ExpectGolden(c.name, frame.picture);
    for (render::Renderer* r : {&two, &eight}) {
      const render::Frame again = r->Draw(c.scene, c.camera, c.options);
      EXPECT_EQ(again.picture.rgb, frame.picture.rgb) << r->Threads() << " threads";
      EXPECT_EQ(again.stats.drawn, frame.stats.drawn);
    }
  }
}

// ---- rules without pictures ------------------------------------------------------------

TEST(RenderFraming, EveryVertexInsideThePictureWhateverTheAngles) {
  Mesh longBox = Cube();
  for (Vec3& p : longBox.positions) p = Vec3{p.x * 40 + 1000, p.y * 0.5f - 7, p.z * 3};
  Mesh point;
  point.positions = {{5, 5, 5}};
  const Mesh torus = fixture::Torus(1.0f, 0.4f, 32, 16);
  struct Case {
    const char* name;
    const Mesh* mesh;
  };
  const Case meshes[] = {{"torus", &torus}, {"long box away from the origin", &longBox}, {"one point", &point}};
  const int sizes[][2] = {{160, 120}, {90, 200}, {1, 1}};
  for (const Case& m : meshes) {
    for (const auto& size : sizes) {
      for (bool ortho : {false, true}) {
        for (float yaw = -180; yaw <= 180; yaw += 22.5f) {
          for (float pitch = -90; pitch <= 90; pitch += 15) {
            SCOPED_TRACE(::testing::Message() << m.name << " " << size[0] << "x" << size[1] << (ortho ? " ortho" : "")
                                              << " yaw " << yaw << " pitch " << pitch);
            Camera c;
            c.yaw = yaw;
            c.pitch = pitch;
            c.orthographic = ortho;
            c = render::FrameCamera(c, render::SceneBounds(SceneOf(*m.mesh)), size[0], size[1]);
            for (const Vec3& p : m.mesh->positions) {
              const render::ScreenPoint s = render::Project(c, size[0], size[1], p);
              ASSERT_TRUE(s.inFront);
              ASSERT_TRUE(s.x >= 0 && s.x <= size[0] && s.y >= 0 && s.y <= size[1]) << s.x << ", " << s.y;
            }
          }
        }
      }
    }
  }
}

TEST(RenderFraming, DrawnPictureKeepsItsBorderFree) {
  // The renderer's own pixels: the framed cube never touches the picture's edge.
  const Mesh cube = Cube();
  const render::Scene scene = SceneOf(cube);
  const render::Options o = Small(64, 40);
  render::Renderer r(1);
  render::Picture p;
  for (bool ortho : {false, true}) {
    for (float yaw = -180; yaw < 180; yaw += 30) {
      for (float pitch = -90; pitch <= 90; pitch += 30) {
        SCOPED_TRACE(::testing::Message() << (ortho ? "ortho" : "perspective") << " yaw " << yaw << " pitch " << pitch);
        const render::Stats s = r.Draw(scene, Framed(scene, o, yaw, pitch, ortho), o, p);
        EXPECT_EQ(s.clipped, 0u);
        EXPECT_GT(PixelsNot(p, o.background), 200u);
        for (int x = 0; x < o.width; ++x) {
          ASSERT_TRUE(IsBackground(p, x, 0, o.background) && IsBackground(p, x, o.height - 1, o.background)) << x;
        }
        for (int y = 0; y < o.height; ++y) {
          ASSERT_TRUE(IsBackground(p, 0, y, o.background) && IsBackground(p, o.width - 1, y, o.background)) << y;
        }
      }
    }
  }
}

TEST(RenderFraming, EmptySceneFramesTheOrigin) {
  const Camera c = render::FrameCamera(Camera{}, render::Bounds{}, 100, 100);
  EXPECT_EQ(c.distance, 1.0f);
  EXPECT_EQ(c.target.x, 0.0f);
  render::Renderer r(2);
  const render::Frame f = r.Draw(render::Scene{}, c, Small());
  EXPECT_EQ(PixelsNot(f.picture, Small().background), 0u);
  EXPECT_EQ(f.stats.triangles, 0u);
}

TEST(RenderClipping, VertexBehindTheCameraIsClippedNotWrapped) {
  // The camera at z = 4 looks along -Z at the origin. Two corners lie in
  // front, right of the centre; the third behind the camera, further right.
  // Cut at the near plane the triangle runs off the picture's right side;
  // projected through the camera instead, the third corner would land left of
  // the centre and the triangle would sweep across it.
  Mesh m;
  m.positions = {{0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {3, 0, 6}};
  m.triangles = {{0, 1, 2}, {0, 2, 1}};  // either face
  Camera c;
  c.yaw = 0;
  c.pitch = 0;
  c.distance = 4;
  const render::Options o = Small();
  EXPECT_LT(render::Project(c, o.width, o.height, m.positions[2]).x, o.width / 2.0f) << "where a wrap would put it";
  EXPECT_FALSE(render::Project(c, o.width, o.height, m.positions[2]).inFront);
  render::Renderer r(2);
  const render::Frame f = r.Draw(SceneOf(m), c, o);
  EXPECT_EQ(f.stats.clipped, 2u);
  EXPECT_EQ(f.stats.drawn, 2u);
  const int rightOfCorners = int(render::Project(c, o.width, o.height, m.positions[0]).x) + 2;
  for (int y = 0; y < o.height; ++y) {
    for (int x = 0; x < o.width / 2 + 1; ++x) ASSERT_TRUE(IsBackground(f.picture, x, y, o.background)) << x << "," << y;
  }
  EXPECT_FALSE(IsBackground(f.picture, rightOfCorners, o.height / 2, o.background));
  EXPECT_FALSE(IsBackground(f.picture, o.width - 1, o.height / 2, o.background)) << "runs to the picture's edge";

  // Wholly behind the camera: removed, nothing drawn. Orthographic: no near
  // plane, the same triangle is drawn whole.
  Mesh behind;
  behind.positions = {{-1, -1, 5}, {1, -1, 5}, {0, 1, 5}};
  behind.triangles = {{0, 1, 2}};
  const render::Frame gone = r.Draw(SceneOf(behind), c, o);
  EXPECT_EQ(gone.stats.clipped, 1u);
  EXPECT_EQ(gone.stats.drawn, 0u);
  EXPECT_EQ(PixelsNot(gone.picture, o.background), 0u);
  c.orthographic = true;
  const render::Frame flat = r.Draw(SceneOf(behind), c, o);
  EXPECT_EQ(flat.stats.clipped, 0u);
  EXPECT_EQ(flat.stats.drawn, 1u);
}

TEST(RenderFaults, NonFiniteCoordinatesDrawNothingAndAreCounted) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const render::Options o = Small();
  render::Renderer r(2);
  for (float bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    Mesh m = Cube();
    for (Vec3& p : m.positions) p = Vec3{bad, bad, bad};
    const render::Scene scene = SceneOf(m);
    EXPECT_TRUE(render::SceneBounds(scene).empty);
    const render::Frame f = r.Draw(scene, Framed(scene, o), o);
    EXPECT_EQ(f.stats.nonFinite, m.triangles.size());
    EXPECT_EQ(f.stats.drawn, 0u);
    EXPECT_EQ(PixelsNot(f.picture, o.background), 0u);
  }
  // One coordinate of one corner is enough; the rest of the mesh is drawn
  // and framed without it.
  Mesh one = Cube();
  one.positions[0].y = nan;
  const render::Scene scene = SceneOf(one);
  EXPECT_EQ(render::SceneBounds(scene).min.x, -1.0f);
  const render::Frame f = r.Draw(scene, Framed(scene, o), o);
  EXPECT_EQ(f.stats.nonFinite, 2u);  // the two triangles of its face
  EXPECT_EQ(f.stats.triangles, 12u);
  // A finite mesh whose offset takes half of it beyond the float range: the
  // corners at x = 3.4028e38 - 1e35 are drawn, those at 3.4028e38 + 1e35 are not.
  Mesh huge = Cube();
  for (Vec3& p : huge.positions) p = Vec3{p.x * 1e35f, p.y * 1e35f, p.z * 1e35f};
  render::Scene far{{render::Item{&huge, {3.4028e38f, 0, 0}, false}}};
  const render::Frame g = r.Draw(far, Framed(far, o), o);
  EXPECT_EQ(g.stats.nonFinite, 10u);
  EXPECT_EQ(g.stats.drawn, 2u) << "the face at x = 3.4018e38";
  EXPECT_GT(PixelsNot(g.picture, o.background), 1000u);
}

TEST(RenderFaults, IndicesPastTheEndAreSkippedAndCounted) {
  Mesh good = Cube();
  Mesh bad = good;
  bad.triangles.insert(bad.triangles.begin() + 3, {0, 1, 24});
  bad.triangles.push_back({0xFFFFFFFFu, 0, 1});
  bad.triangles.push_back({2, 0x80000000u, 1});
  const render::Options o = Small();
  const Camera c = Framed(SceneOf(good), o);
  render::Renderer r(2);
  const render::Frame withBad = r.Draw(SceneOf(bad), c, o);
  const render::Frame without = r.Draw(SceneOf(good), c, o);
  EXPECT_EQ(withBad.stats.badIndex, 3u);
  EXPECT_EQ(withBad.stats.triangles, 15u);
  EXPECT_EQ(withBad.picture.rgb, without.picture.rgb);
}

TEST(RenderFaults, AnyBitsDrawWithinTheirBounds) {
  // Meshes of random bit patterns, random indices and random cameras: every
  // triangle is counted once, and nothing is written outside the buffers
  // (the sanitizer build runs this too).
  std::mt19937 random(22);
  auto anyFloat = [&] {
    const std::uint32_t bits = random();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  auto smallFloat = [&] { return float(int(random() % 2001) - 1000) / 100.0f; };
  render::Renderer r(3);
  render::Picture p;
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    Mesh m;
    const int vertices = 1 + int(random() % 40);
    for (int i = 0; i < vertices; ++i) {
      const bool wild = random() % 4 == 0;
      m.positions.push_back(wild ? Vec3{anyFloat(), anyFloat(), anyFloat()}
                                 : Vec3{smallFloat(), smallFloat(), smallFloat()});
      if (round % 2 == 0) m.normals.push_back(Vec3{anyFloat(), smallFloat(), smallFloat()});
    }
    for (int i = 0; i < 60; ++i) {
      m.triangles.push_back({std::uint32_t(random() % (vertices + 2)), std::uint32_t(random() % (vertices + 2)),
                             std::uint32_t(random() % (vertices + 2))});
    }
    Camera c;
    c.yaw = random() % 8 == 0 ? anyFloat() : smallFloat() * 18;
    c.pitch = smallFloat() * 9;
    c.orthographic = random() % 3 == 0;
    c.fieldOfView = random() % 8 == 0 ? anyFloat() : 10 + float(random() % 150);
    render::Options o = Small(1 + int(random() % 90), 1 + int(random() % 70));
    o.wireframe = random() % 2 == 0;
    c = render::FrameCamera(c, render::SceneBounds(SceneOf(m)), o.width, o.height);
    if (random() % 4 == 0) c.distance = smallFloat() < 0 ? anyFloat() : c.distance / 50;
    c.panX = random() % 8 == 0 ? anyFloat() : 0;
    const render::Stats s = r.Draw(SceneOf(m), c, o, p);
    EXPECT_EQ(s.triangles, m.triangles.size());
    EXPECT_LE(s.drawn + s.nonFinite + s.badIndex, s.triangles);
    EXPECT_EQ(p.rgb.size(), std::size_t(o.width) * o.height * 3);
  }
}

TEST(RenderRaster, FillRuleTakesTheTopAndLeftEdgesOnly) {
  // An orthographic square whose edges run through pixel centres: the top
  // and left rows of centres are inside, the bottom and right ones are not,
  // and the diagonal between its two triangles leaves no gap: 8 x 8 pixels.
  Mesh square;
  // 16 x 16 picture, 1 unit a pixel: camera of height 16 units at the target.
  const float lo = -5.5f, hi = 2.5f;  // pixel centres 2.5 ... 10.5 from the left
  square.positions = {{lo, -lo, 0}, {hi, -lo, 0}, {hi, -hi, 0}, {lo, -hi, 0}};
  square.triangles = {{0, 3, 2}, {0, 2, 1}};
  for (auto& t : square.triangles) std::swap(t[1], t[2]);
  Camera c;
  c.yaw = 0;
  c.pitch = 0;
  c.orthographic = true;
  c.fieldOfView = 90;  // tan 45 = 1: the picture is 2 * distance units high
  c.distance = 8;
  const render::Options o = Small(16, 16);
  ASSERT_EQ(render::Project(c, 16, 16, square.positions[0]).x, 2.5f);
  ASSERT_EQ(render::Project(c, 16, 16, square.positions[0]).y, 2.5f);
  render::Renderer r(1);
  const render::Frame f = r.Draw(SceneOf(square), c, o);
  EXPECT_EQ(PixelsNot(f.picture, o.background), 64u);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(!IsBackground(f.picture, x, y, o.background), x >= 2 && x < 10 && y >= 2 && y < 10) << x << "," << y;
    }
  }
}

TEST(RenderLight, BackFacesAreDarkerAndMissingNormalsUseTheFace) {
  Camera c;
  c.yaw = 0;
  c.pitch = 0;
  c.distance = 4;
  const render::Options o = Small(40, 40);
  render::Renderer r(1);
  const render::Frame front = r.Draw(SceneOf(FacingTriangle(false)), c, o);
  const render::Frame back = r.Draw(SceneOf(FacingTriangle(true)), c, o);
  const std::uint8_t* f = Pixel(front.picture, 20, 20);
  const std::uint8_t* b = Pixel(back.picture, 20, 20);
  EXPECT_FALSE(IsBackground(front.picture, 20, 20, o.background));
  for (int i = 0; i < 3; ++i) {
    EXPECT_LT(b[i], f[i]) << "channel " << i;
    EXPECT_GT(b[i], f[i] / 2) << "a little darker, not black";
  }
  // Zero normals, and normals of another count than the positions, light
  // each triangle by its own face, as no normals do.
  const Mesh prism = LPrism();
  const Camera framed = Framed(SceneOf(prism), o);
  const render::Frame none = r.Draw(SceneOf(prism), framed, o);
  Mesh zero = prism;
  zero.normals.assign(prism.positions.size(), Vec3{});
  Mesh shortNormals = prism;
  shortNormals.normals.assign(3, Vec3{0, 1, 0});
  EXPECT_EQ(r.Draw(SceneOf(zero), framed, o).picture.rgb, none.picture.rgb);
  EXPECT_EQ(r.Draw(SceneOf(shortNormals), framed, o).picture.rgb, none.picture.rgb);
  // Normals pointing in light a face as normals pointing out do (light on both sides).
  const Mesh cube = Cube();
  Mesh flipped = cube;
  for (Vec3& n : flipped.normals) n = Vec3{-n.x, -n.y, -n.z};
  const Camera onCube = Framed(SceneOf(cube), o);
  EXPECT_EQ(r.Draw(SceneOf(flipped), onCube, o).picture.rgb, r.Draw(SceneOf(cube), onCube, o).picture.rgb);
}

TEST(RenderThreads, BigSceneSameBytesForEveryThreadCount) {
  // Thousands of triangles across every band, overlapping at equal depths.
  std::mt19937 random(7);
  Mesh soup;
  for (int i = 0; i < 3000; ++i) {
    const float x = float(random() % 1000) / 250 - 2, y = float(random() % 1000) / 250 - 2;
    const float z = float(random() % 4) / 4;
    const auto at = std::uint32_t(soup.positions.size());
    soup.positions.push_back(Vec3{x, y, z});
    soup.positions.push_back(Vec3{x + float(random() % 100) / 50, y + 0.1f, z});
    soup.positions.push_back(Vec3{x + 0.2f, y + float(random() % 100) / 40, z});
    soup.triangles.push_back({at, at + 1, at + 2});
  }
  const render::Scene scene{{render::Item{&soup, {}, false}, render::Item{&soup, {0.5f, 0, 0}, true}}};
  render::Options o = Small(301, 203);
  o.wireframe = true;
  const Camera c = Framed(scene, o, 10, 10);
  render::Renderer one(1);
  const render::Frame expected = one.Draw(scene, c, o);
  EXPECT_GT(expected.stats.drawn, 5900u);
  for (int threads : {2, 3, 8, 16}) {
    render::Renderer r(threads);
    EXPECT_EQ(r.Draw(scene, c, o).picture.rgb, expected.picture.rgb) << threads << " threads";
  }
}

// ---- the camera's helpers ------------------------------------------------------------------

TEST(RenderCamera, OrbitTurnsWithThePointerWithinItsLimits) {
  struct Case {
    float yaw, pitch, dx, dy;
    float wantYaw, wantPitch;
  };
  const Case cases[] = {
      {30, 20, 10, 0, 25, 20},    // half a degree a pixel; right turns the scene right
      {30, 20, 0, 10, 30, 25},    // down looks from higher up
      {0, 80, 0, 100, 0, 90},     // pitch stops at straight down
      {0, -80, 0, -100, 0, -90},  // and straight up
      {-170, 0, 40, 0, 170, 0},   // yaw wraps past -180
      {170, 0, -40, 0, -170, 0},  // and past 180
      {0, 0, 7200, 0, 0, 0},      // ten whole turns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.yaw << " " << c.pitch << " by " << c.dx << "," << c.dy);
    Camera camera;
    camera.yaw = c.yaw;
    camera.pitch = c.pitch;
    const Camera moved = render::Orbit(camera, c.dx, c.dy);
    EXPECT_FLOAT_EQ(moved.yaw, c.wantYaw);
    EXPECT_FLOAT_EQ(moved.pitch, c.wantPitch);
    EXPECT_EQ(moved.distance, camera.distance);
  }
  // A drag to the right moves the scene's near side to the right.
  Camera c;
  c.yaw = 0;
  c.pitch = 0;
  c.distance = 5;
  const float before = render::Project(c, 100, 100, Vec3{0, 0, 1}).x;
  EXPECT_GT(render::Project(render::Orbit(c, 20, 0), 100, 100, Vec3{0, 0, 1}).x, before);
}

TEST(RenderCamera, ZoomPanAndReset) {
  Camera c;
  c.distance = 10;
  EXPECT_FLOAT_EQ(render::Zoom(c, 1).distance, 10 / 1.125f);
  EXPECT_FLOAT_EQ(render::Zoom(c, -2).distance, 10 * 1.125f * 1.125f);
  EXPECT_NEAR(render::Zoom(render::Zoom(c, 5), -5).distance, 10, 1e-5);
  EXPECT_EQ(render::Zoom(c, 100000).distance, render::MIN_DISTANCE);
  EXPECT_EQ(render::Zoom(c, -100000).distance, render::MAX_DISTANCE);

  // A point at the target's depth follows the pointer, in both projections.
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    c.orthographic = ortho;
    c.target = Vec3{1, 2, 3};
    const render::ScreenPoint a = render::Project(c, 200, 150, c.target);
    const render::ScreenPoint b = render::Project(render::Pan(c, 12, -7, 150), 200, 150, c.target);
    EXPECT_NEAR(b.x - a.x, 12, 1e-3);
    EXPECT_NEAR(b.y - a.y, -7, 1e-3);
  }

  const Mesh cube = Cube();
  Camera turned = render::Pan(render::Orbit(render::Zoom(c, 3), 50, 50), 5, 5, 100);
  const Camera reset = render::ResetCamera(turned, render::SceneBounds(SceneOf(cube)), 100, 100);
  EXPECT_EQ(reset.yaw, render::DEFAULT_YAW);
  EXPECT_EQ(reset.pitch, render::DEFAULT_PITCH);
  EXPECT_EQ(reset.panX, 0.0f);
  EXPECT_EQ(reset.panY, 0.0f);
  EXPECT_EQ(reset.target.x, 0.0f);
  EXPECT_EQ(reset.orthographic, turned.orthographic);
  EXPECT_EQ(reset.distance, render::FrameCamera(reset, render::SceneBounds(SceneOf(cube)), 100, 100).distance);
}

TEST(RenderAngles, SineAndCosineMatchTheLibraryToTheLastBits) {
  constexpr double PI = 3.14159265358979323846;
  for (double d = -360; d <= 360; d += 0.375) {  // steps that d + 3600 keeps exact
    const render::SinCos sc = render::SinCosDegrees(d);
    // Against the library on the angle within +-180 (exact), where radians
    // lose the least.
    const double radians = std::remainder(d, 360.0) * PI / 180;
    ASSERT_NEAR(sc.sin, std::sin(radians), 1e-15) << d;
    ASSERT_NEAR(sc.cos, std::cos(radians), 1e-15) << d;
    // Whole turns come off exactly.
    const render::SinCos turned = render::SinCosDegrees(d + 3600);
    ASSERT_EQ(turned.sin, sc.sin) << d;
    ASSERT_EQ(turned.cos, sc.cos) << d;
  }
  struct Exact {
    double degrees, sin, cos;
  };
  const Exact exact[] = {{0, 0, 1}, {90, 1, 0}, {180, 0, -1}, {-90, -1, 0}, {270, -1, 0}, {720, 0, 1}, {-540, 0, -1}};
  for (const Exact& e : exact) {
    SCOPED_TRACE(e.degrees);
    EXPECT_EQ(render::SinCosDegrees(e.degrees).sin, e.sin);
    EXPECT_EQ(render::SinCosDegrees(e.degrees).cos, e.cos);
  }
  EXPECT_EQ(render::SinCosDegrees(std::numeric_limits<double>::quiet_NaN()).cos, 1.0);
  EXPECT_EQ(render::SinCosDegrees(1e300).sin, 0.0);
}

TEST(RenderCamera, ValuesOutOfRangeAreBroughtWithin) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float yaw, pitch, distance, fieldOfView, panX;
    float wantYaw, wantPitch, wantDistance, wantFieldOfView, wantPanX;
  };
  const Case cases[] = {
      {"NaN everywhere", nan, nan, nan, nan, nan, 0, 0, 1, 40, 0},
      {"infinities", inf, -inf, inf, inf, -inf, 0, 0, render::MAX_DISTANCE, 170, 0},
      {"too small", 0, -200, -5, 0, 0, 0, -90, render::MIN_DISTANCE, 1, 0},
      {"in range", 10, 20, 30, 50, 2, 10, 20, 30, 50, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Camera camera;
    camera.yaw = c.yaw;
    camera.pitch = c.pitch;
    camera.distance = c.distance;
    camera.fieldOfView = c.fieldOfView;
    camera.panX = c.panX;
    camera.target = Vec3{nan, 0, 0};
    const Camera s = render::Orbit(camera, 0, 0);  // a drag of nothing: only the checks
    EXPECT_EQ(s.yaw, c.wantYaw);
    EXPECT_EQ(s.pitch, c.wantPitch);
    EXPECT_EQ(s.distance, c.wantDistance);
    EXPECT_EQ(s.fieldOfView, c.wantFieldOfView);
    EXPECT_EQ(s.panX, c.wantPanX);
    EXPECT_EQ(s.target.x, 0.0f);
  }
}
