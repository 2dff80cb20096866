// The model replacer's OBJ reader: reads a Wavefront OBJ file into tables of
// vertex positions, texture coordinates, normals and triangles, from which
// the archive rewrite builds the new first mesh.
//
// Lines end at CR, LF or CR LF; empty lines are skipped. A line is split into
// tokens by ExtractStrings' rules (TokenRules) with space and tab as the
// separators and capital Z as white space; token 0, compared case-sensitively
// and whole, selects what the line does:
//
//   v x y z      VertexTable gets (x, z, y): the archive's stored order
//   vt u v       UvTable gets (u, -v), negated before the rounding to f32
//   vn x y z     NormalTable gets (x, z, y)
//   s N | s off  the smoothing group of the faces that follow ("off" is 0)
//   f c1 c2 c3…  a face with the current group: a triangle, or a polygon cut
//                into triangles that cover it (TriangulatePolygon): the fan
//                (c1, c2, c3), (c1, c3, c4), … when it covers the polygon, as
//                it does every convex one
//   g, o         start a group or an object, counted for the summary
//   l, p, curv, curv2, surf
//                elements without faces: passed over, and counted
//   anything else is passed over (comments, usemtl, mtllib, …); a comment
//                on the first line is kept (firstComment): modelling programs
//                name themselves there
//
// Sections, for putting meshes back by name (only when recordSections is
// set; the default read keeps none). A named "o" or "g" line starts a section
// that holds the faces after it, up to the next line of its kind; an "o" or
// "g" without a name ends the section of its kind. A file with a named "o"
// line is divided by its "o" lines alone and its "g" lines are passed over
// (our export with objects writes "o NAME" ... "g NAME" ... "g" per mesh, and
// modelling programs write "o NAME" per object, some with "g" lines of their
// own inside it); a file without one is divided by its "g" lines (our export
// without objects, programs that write groups only). The name is the rest of
// the line after the keyword, without the spaces and tabs around it, as raw
// bytes; of a name longer than OBJ_SECTION_NAME_LIMIT, which can name no
// mesh, only its first OBJ_SECTION_NAME_LIMIT + 1 bytes are kept (still
// too long to name one). More than OBJ_SECTION_LIMIT named "o" lines, or as
// many named "g" lines, are refused. While sections are recorded the file as a whole may hold up to
// OBJ_VERTEX_LIMIT triangles and texture coordinates: the limits of one mesh
// hold for each section, and polygons are cut only inside a section that
// one mesh can take (of OBJ_FACE_LIMIT triangles at most); the others keep
// the fan, as a file with them is refused when it is put back by name.
//
// Numbers are read with StrToFloat ('.' as the separator, whatever the
// locale) and StrToInt. A face corner is split at '/' with small z as white
// space: vertex/texture or vertex/texture/normal. OBJ numbers count from 1; a
// negative number counts back from the last entry read so far (-1 is the
// last one).
//
// A corner's normal: its own normal number when it has one; else the normal
// at its vertex's number when the file has that many normals (files from our
// exporter write one normal per vertex); else the triangle's geometric normal
// ((b - a) x (c - a) in the file's own coordinates, unit length, zero for a
// degenerate triangle), which is added to NormalTable after the file's own
// normals. A zero normal of the file ("vn 0 0 0") names no direction and
// counts as none. FaceTable keeps, per corner, the NormalTable index of its
// normal.
//
// Failures (exceptions; the tables then hold a partial read):
//   the file cannot be opened            EFOpenError  "Cannot open file %s"
//   a number StrToFloat refuses          EConvertError "'%s' is not a valid floating point value"
//   an integer StrToInt refuses          EConvertError "'%s' is not a valid integer value"
//   a token or corner part that is not
//   there (e.g. "f 1 2 3": no texture    EListError   "List index out of bounds (%d)"
//   number after a vertex number)
//   a number beyond the f32 range        EOverflow    "Floating point overflow"
//   more than OBJ_FACE_LIMIT triangles,
//   more than OBJ_UV_LIMIT texture
//   coordinates, more than
//   OBJ_VERTEX_LIMIT vertices or normals,
//   or a line longer than OBJ_LINE_LIMIT
//   bytes (read stops right there), or
//   while sections are recorded more
//   than OBJ_SECTION_LIMIT named "o" or
//   "g" lines                            EDataError naming the line
//   a face naming a vertex, texture
//   coordinate or normal that the file
//   does not have, or a vertex//normal
//   corner                               EDataError naming the line
// After a refusal with one of the run-time library's messages (the first
// three and the overflow), refusalAdvice says what it means for an OBJ file
// and what to do: the windows show the message as it stands, meshtool adds
// the advice.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/mesh_list.h"

// Triangles of one mesh: three unshared vertices each, and vertex numbers are
// 16-bit in the archive, so 3 x 21845 = 65535 vertices is the most.
inline constexpr std::int32_t OBJ_FACE_LIMIT = 21845;
// Texture-coordinate numbers are 16-bit in the archive: 0 to 65535.
inline constexpr std::int32_t OBJ_UV_LIMIT = 65536;
// Vertices and normals are not numbered in the archive (every corner gets
// its own), but a mesh's 65535 corners can use no more than that many; a file
// with 16 times as many is refused before it fills the memory.
inline constexpr std::int32_t OBJ_VERTEX_LIMIT = 1 << 20;
// ReadObjFile reads the file in blocks of this size, which stay in the
// processor's cache while they are interpreted; a longer line makes the
// buffer grow, up to OBJ_LINE_LIMIT bytes. A polygon of 21847 corners (the
// most a mesh can take) needs well under 1 MiB.
inline constexpr std::size_t OBJ_READ_BLOCK = 1 << 16;
inline constexpr std::size_t OBJ_LINE_LIMIT = 4 << 20;
// An archive's mesh names have at most MESHPULL_NAME_CAPACITY bytes, and
// their UTF-8 form at most three bytes for each of those: a longer section
// name names no mesh.
inline constexpr std::size_t OBJ_SECTION_NAME_LIMIT = 3 * MESHPULL_NAME_CAPACITY;
// Named objects (or groups) a file may hold, each a mesh put back by name:
// far more than an archive has meshes, and with the names' limit a bound of
// some megabytes on what the sections take.
inline constexpr std::int32_t OBJ_SECTION_LIMIT = 1 << 16;
// A program's name in the first comment fits in far fewer bytes.
inline constexpr std::size_t FIRST_COMMENT_LIMIT = 100;

// A float triple in the archive's stored order: (OBJ x, OBJ z, OBJ y).
using StoredTriple = std::array<float, 3>;
// A texture coordinate as stored: (u, w) with w = -(OBJ v).
using StoredUv = std::array<float, 2>;

struct ObjFace {
  std::array<std::int32_t, 3> vertexIndex{};  // VertexTable index of corners 1, 2, 3
  std::array<std::int32_t, 3> uvIndex{};      // UvTable index of corners 1, 2, 3
  std::array<std::int32_t, 3> normalIndex{};  // NormalTable index of corners 1, 2, 3
};

// A face of more than three corners: its triangles are FaceTable entries
// firstFace to firstFace + corners - 3.
struct ObjPolygon {
  std::int32_t firstFace = 0;
  std::int32_t corners = 0;
};

// What a read changed on the way, for the summary of a replace run.
struct ObjReadCounts {
  // Groups and objects ("g" and "o" lines) whose faces went into the
  // tables; faces before the first such line count as one more.
  std::int32_t parts = 0;
  std::int32_t polygons = 0;   // faces of more than three corners, cut into triangles
  std::int32_t notSimple = 0;  // of those: crossing edges, repeated corners or no area
  // "l", "p", "curv", "curv2" and "surf" lines: elements without faces.
  std::int64_t ignoredElements = 0;
  // Smoothing groups outside 0 to 255 given to faces (each number once):
  // the archive keeps only their low 8 bits.
  std::int32_t wrappedGroups = 0;
  // Triangles with a corner for which the file names no normal, which get
  // the normal of the triangle.
  std::int32_t computedNormals = 0;
  // Corners whose normal in the file is zero ("vn 0 0 0"): no direction, so
  // they get the normal of their triangle too.
  std::int32_t zeroNormals = 0;
};

// How finely the file writes one kind of number (the numbers of its "v",
// "vt" or "vn" lines), to tell a modelling program's rounding from an edit
// (kept by a read that records the sections, else left at zero):
// the power of ten of the finest last digit any of them has (-6 for
// 97.400002, -2 for 1.5E-1) and the most significant digits any has (8 for
// 97.400002).
struct ObjDigits {
  std::int32_t finestDigit = 0;  // 0 too when no number was read
  std::int32_t mostDigits = 0;
};

// The faces between a named "o" or "g" line and the end of its section.
struct ObjSection {
  std::string name;             // the bytes after the keyword, spaces and tabs around them dropped
  std::int32_t line = 0;        // the "o" or "g" line
  std::int32_t firstFace = 0;   // FaceTable entries firstFace to endFace - 1
  std::int32_t endFace = -1;    // -1 while the section is open
};

// The tables of one read. A table object is meant to live as long as the
// program and be refilled by every read: it reserves room for a mesh at the
// limits once, and a read clears it (keeping that room) before it fills it.
struct ObjTables {
  ObjTables();

  std::vector<StoredTriple> VertexTable;
  std::vector<StoredUv> UvTable;
  // The file's normals (objNormalCount of them), then the geometric normals.
  std::vector<StoredTriple> NormalTable;
  std::vector<ObjFace> FaceTable;
  std::vector<std::int32_t> GroupTable;  // smoothing group of the face with the same index
  std::vector<std::int32_t> FaceLine;    // line of the "f" that gave the face with the same index
  std::vector<ObjPolygon> PolygonTable;  // the faces of more than three corners, in file order
  std::int32_t objNormalCount = 0;       // "vn" lines read
  std::int32_t currentGroup = 0;         // the group the next face gets; 0 at the start of every read
  bool partCounted = false;              // whether the current group or object is in counts.parts
  // The line being read (1-based); after a failure, the line that failed
  // (0 when the failure belongs to no line); 0 after a complete read.
  std::int32_t lineNumber = 0;
  ObjReadCounts counts;
  // While reading: the highest index any face names so far, of each kind
  // (-1 for none), so that the check against the whole file costs nothing
  // when every number is in range; how many of the file's normals are zero
  // and whether a corner names no normal, so that a file with neither needs
  // no second look at the corners' normals.
  std::int32_t highestVertex = -1, highestUv = -1, highestNormal = -1;
  std::int32_t zeroNormalLines = 0;
  bool cornerWithoutNormal = false;
  ObjDigits positionDigits, uvDigits, normalDigits;
  // After a refusal with a run-time library message: what it means and what
  // to do (empty otherwise).
  std::string refusalAdvice;
  // The file's first line when it is a comment, without its '#' and the
  // spaces and tabs round the rest (at most FIRST_COMMENT_LIMIT bytes of it),
  // such as "Exported from Wings 3D 2.2.9"; empty otherwise.
  std::string firstComment;
  // Set before a read to record the sections; the read fills Sections with
  // the sections of "o" lines, or of "g" lines when the file names no object.
  bool recordSections = false;
  std::vector<ObjSection> Sections;
  bool sectionsAreGroups = false;         // Sections come from "g" lines: the file names no object
  std::vector<ObjSection> GroupSections;  // while reading: the "g" sections
  // Set with recordSections when every section goes into one mesh: the read
  // keeps the limits of one mesh.
  bool oneMeshLimits = false;
  std::int32_t faceLimit = OBJ_FACE_LIMIT;  // the read's limits: one mesh's, or the file's with sections
  std::int32_t uvLimit = OBJ_UV_LIMIT;

  std::int32_t objVertexCount() const { return static_cast<std::int32_t>(VertexTable.size()); }
  std::int32_t objUvCount() const { return static_cast<std::int32_t>(UvTable.size()); }
  std::int32_t objFaceCount() const { return static_cast<std::int32_t>(FaceTable.size()); }
};

// Reads the OBJ file at nativePath into tables, streaming it through a
// buffer from start to end, so a pipe works as well as a file. A UTF-8
// byte-order mark at the very start of the file (or text) is skipped; one
// anywhere else is an ordinary byte of its line. Throws as
// listed above; a failure to read the file after it opened throws
// EFileError "Cannot read file %s".
void ReadObjFile(const std::string& nativePath, ObjTables& tables);

// The same reading for a text in memory.
void ReadObjText(std::string_view text, ObjTables& tables);
