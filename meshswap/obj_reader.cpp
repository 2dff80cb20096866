#include "meshswap/obj_reader.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "meshswap/messages.h"
#include "meshswap/obj_advice.h"
#include "meshswap/obj_tokens.h"
#include "meshswap/polygon.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/number_text.h"
#include "platform/strings.h"
#include "platform/text_codec.h"

namespace {

// A corner whose normal is found once the whole file is read.
constexpr std::int32_t NORMAL_PENDING = -1;

// The kinds of numbered entries a face names, as messages call them.
constexpr const char* VERTEX = "vertex";
constexpr const char* TEXTURE_COORDINATE = "texture coordinate";
constexpr const char* NORMAL = "normal";

// The rounding to f32 of a number read with StrToFloat. A value beyond the
// f32 range raises the overflow that the floating-point unit raises on that
// store.
float RoundToSingle(double value) {
  if (OverflowsSingle(value)) throw EOverflow();
  if (std::fabs(value) > FLT_MAX) return value < 0 ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(value);
}

// Notes how finely a number is written: the finest last digit and the most
// significant digits of any number of its kind.
void NoteDigits(const NumberPrecision& precision, ObjDigits& digits) {
  digits.finestDigit = std::min(digits.finestDigit, precision.lastDigit);
  digits.mostDigits = std::max(digits.mostDigits, precision.significant);
}

// Where the precision of one kind of number is kept: only in a read that
// records the sections, for the comparison of a section with its mesh (the
// plain replace pays nothing for it).
ObjDigits* KeptDigits(ObjTables& t, ObjDigits& digits) { return t.recordSections ? &digits : nullptr; }

float ReadFloat(std::string_view token, bool negate) {
  const double value = StrToFloat(token, OBJ_DECIMAL_SEPARATOR);
  return RoundToSingle(negate ? -value : value);
}

// A 0-based index for an OBJ number: positive numbers count from 1, negative
// ones back from the last entry read so far. A positive number past the
// entries read so far may still name a later line; the check against the
// whole file comes when it has been read.
std::int32_t ResolveNumber(std::int32_t number, std::int32_t readSoFar, const char* kind, std::int32_t line) {
  if (number > 0) return number - 1;
  if (number == 0) throw EDataError(Format(meshswap_msg::kObjNumberZero, line, kind));
  const std::int64_t index = std::int64_t{readSoFar} + number;
  if (index < 0) throw EDataError(Format(meshswap_msg::kObjNumberBeforeStart, line, kind, number, readSoFar));
  return static_cast<std::int32_t>(index);
}

struct Corner {
  std::int32_t vertex = 0, uv = 0, normal = NORMAL_PENDING;
};

Corner ResolveCorner(std::int32_t vertexNumber, std::int32_t uvNumber, const std::int32_t* normalNumber,
                     const ObjTables& t) {
  Corner c;
  c.vertex = ResolveNumber(vertexNumber, t.objVertexCount(), VERTEX, t.lineNumber);
  c.uv = ResolveNumber(uvNumber, t.objUvCount(), TEXTURE_COORDINATE, t.lineNumber);
  if (normalNumber != nullptr) c.normal = ResolveNumber(*normalNumber, t.objNormalCount, NORMAL, t.lineNumber);
  return c;
}

// Whether the field after the corner's first part is empty: "a//n" or "a//".
bool TextureFieldEmpty(std::string_view corner, std::size_t afterFirstPart) {
  std::size_t i = afterFirstPart;
  if (i >= corner.size() || corner[i] != '/') return false;
  ++i;
  while (i < corner.size() && corner[i] == 'z') ++i;
  return i < corner.size() && corner[i] == '/';
}

// A corner token split by CornerRules: vertex/texture[/normal].
Corner ReadCorner(std::string_view token, const ObjTables& t) {
  TokenCursor parts(ObjCornerRules(), token);
  std::string_view part;
  if (!parts.Next(part)) throw EListError(0);
  const std::int32_t vertexNumber = StrToInt(part);
  // Without the check the normal number would be taken for the texture number.
  if (TextureFieldEmpty(token, parts.TokenEnd()))
    throw EDataError(Format(meshswap_msg::kObjCornerWithoutUv, t.lineNumber, token, MissingUvAdvice(t.objUvCount())));
  if (!parts.Next(part)) throw EListError(1);
  const std::int32_t uvNumber = StrToInt(part);
  if (!parts.Next(part)) return ResolveCorner(vertexNumber, uvNumber, nullptr, t);
  const std::int32_t normalNumber = StrToInt(part);
  return ResolveCorner(vertexNumber, uvNumber, &normalNumber, t);
}

// The tokens of one line by LineRules, read in order. A number or a corner
// that stands alone between separators (the usual case) is converted where it
// lies; anything else goes through TokenCursor, whose tokens are the same:
// before a token, separators and white space are skipped, and a token that
// is nothing but a number ends at the next separator.
//
// textEnd is the end of the text that holds the line. Numbers are scanned up
// to there: the CR or LF that ends the line cannot be part of a number, and
// the scans read 8 bytes at a time where they have them.
class LineTokens {
 public:
  LineTokens(std::string_view line, const char* textEnd)
      : rules_(ObjLineRules()), p_(line.data()), end_(line.data() + line.size()), textEnd_(textEnd) {}

  // The token at `index`, which the caller has not read yet; its absence is
  // the string list's index error.
  std::string_view Need(int index) {
    const char* head = Head();
    if (head == nullptr) throw EListError(index);
    return TokenAt(head);
  }

  // A number; its precision goes into *digits unless digits is null.
  float NeedFloat(int index, ObjDigits* digits, bool negate = false) {
    const char* head = Head();
    if (head == nullptr) throw EListError(index);
    double value = 0;
    NumberPrecision precision;
    const char* tail = digits != nullptr ? ScanFloat(head, textEnd_, OBJ_DECIMAL_SEPARATOR, value, precision)
                                         : ScanFloat(head, textEnd_, OBJ_DECIMAL_SEPARATOR, value);
    if (tail != nullptr && EndsToken(tail)) {
      p_ = tail;
      if (digits != nullptr) NoteDigits(precision, *digits);
      return RoundToSingle(negate ? -value : value);
    }
    return TokenFloat(head, digits, negate);
  }

  // The rest of the line after the tokens read, without the spaces and tabs
  // around it.
  std::string_view Rest() const { return TrimBlanks(std::string_view(p_, static_cast<std::size_t>(end_ - p_))); }

  // The next face corner; false when the line holds no more tokens.
  bool NextCorner(Corner& corner, const ObjTables& t) {
    const char* head = Head();
    if (head == nullptr) return false;
    std::int32_t numbers[3];
    const char* tail = ScanInt(head, textEnd_, numbers[0]);
    for (int part = 1; part < 3 && tail != nullptr && tail != end_ && *tail == '/'; ++part) {
      tail = ScanInt(tail + 1, textEnd_, numbers[part]);
      if (tail != nullptr && EndsToken(tail)) {
        p_ = tail;
        corner = ResolveCorner(numbers[0], numbers[1], part == 2 ? &numbers[2] : nullptr, t);
        return true;
      }
    }
    corner = ReadCorner(TokenAt(head), t);
    return true;
  }

  Corner NeedCorner(int index, const ObjTables& t) {
    Corner corner;
    if (!NextCorner(corner, t)) throw EListError(index);
    return corner;
  }

 private:
  // Where the next token starts, or nullptr when the line holds no more (a
  // zero byte ends the text). Between tokens the rules skip white space and
  // every separator, whatever their order.
  const char* Head() {
    const char* p = p_;
    while (p != end_ && *p != '\0' && (rules_.Skips(*p) || rules_.Separates(*p))) ++p;
    p_ = p;
    if (p == end_ || *p == '\0') return nullptr;
    return p;
  }

  // A number that is not alone in its token, or that ScanFloat refuses: the
  // whole token's conversion, which raises the error. Out of line, so that
  // NeedFloat stays small.
  [[gnu::noinline]] float TokenFloat(const char* head, ObjDigits* digits, bool negate) {
    const std::string_view token = TokenAt(head);
    const float value = ReadFloat(token, negate);
    if (digits != nullptr) {
      // Converted: the token is the number alone, so ScanFloat reads it whole.
      double again = 0;
      NumberPrecision precision;
      ScanFloat(token.data(), token.data() + token.size(), OBJ_DECIMAL_SEPARATOR, again, precision);
      NoteDigits(precision, *digits);
    }
    return value;
  }

  // Whether a token that runs up to tail ends there.
  bool EndsToken(const char* tail) const { return tail == end_ || rules_.Separates(*tail); }

  // The token that starts at head, by the general rules; the read goes on
  // after it.
  std::string_view TokenAt(const char* head) {
    // Without a quote, the token runs up to the first separator.
    const char* tail = head;
    while (tail != end_ && !rules_.Stops(*tail)) ++tail;
    if (EndsToken(tail)) {
      p_ = tail != end_ && *tail == '\0' ? end_ : tail;
      return std::string_view(head, static_cast<std::size_t>(tail - head));
    }
    TokenCursor cursor(rules_, std::string_view(head, static_cast<std::size_t>(end_ - head)));
    std::string_view token;
    cursor.Next(token);  // head is neither white space nor the end, so a token starts there
    p_ = head + cursor.TokenEnd();
    if (p_ != end_ && *p_ == '\0') p_ = end_;
    return token;
  }

  const TokenRules& rules_;
  const char* p_;
  const char* end_;
  const char* textEnd_;
};

// Keeps (x, y, z) as (x, z, y); `tooMany` is the refusal of a line past
// OBJ_VERTEX_LIMIT entries.
void AddTriple(float x, float y, float z, std::vector<StoredTriple>& table, std::int32_t lineNumber,
               const char* tooMany) {
  if (table.size() == OBJ_VERTEX_LIMIT) throw EDataError(Format(tooMany, lineNumber, OBJ_VERTEX_LIMIT));
  table.push_back(StoredTriple{x, z, y});
}

// Reads three numbers (x, y, z) and keeps them as (x, z, y).
void ReadVertexLine(LineTokens& tokens, ObjTables& t) {
  ObjDigits* digits = KeptDigits(t, t.positionDigits);
  const float x = tokens.NeedFloat(1, digits);
  const float y = tokens.NeedFloat(2, digits);
  const float z = tokens.NeedFloat(3, digits);
  AddTriple(x, y, z, t.VertexTable, t.lineNumber, meshswap_msg::kObjTooManyVertices);
}

// A normal of the file; a zero one is counted, as it names no direction.
void AddNormal(float x, float y, float z, ObjTables& t) {
  AddTriple(x, y, z, t.NormalTable, t.lineNumber, meshswap_msg::kObjTooManyNormals);
  ++t.objNormalCount;
  if (x == 0 && y == 0 && z == 0) ++t.zeroNormalLines;
}

void AddUv(float u, float w, ObjTables& t) {
  if (t.objUvCount() == t.uvLimit)
    throw EDataError(
        Format(t.recordSections && !t.oneMeshLimits ? meshswap_msg::kObjTooManyUvsInFile : meshswap_msg::kObjTooManyUvs,
               t.lineNumber, t.uvLimit));
  t.UvTable.push_back(StoredUv{u, w});
}

void ReadUvLine(LineTokens& tokens, ObjTables& t) {
  ObjDigits* digits = KeptDigits(t, t.uvDigits);
  const float u = tokens.NeedFloat(1, digits);
  const float w = tokens.NeedFloat(2, digits, true);
  AddUv(u, w, t);
}

void ReadGroupLine(LineTokens& tokens, ObjTables& t) {
  const std::string_view group = tokens.Need(1);
  t.currentGroup = group == "off" ? 0 : StrToInt(group);
}

// A triangle of the face on the current line, within the limit.
void PushTriangle(const Corner& a, const Corner& b, const Corner& c, ObjTables& t) {
  t.FaceTable.push_back(ObjFace{{a.vertex, b.vertex, c.vertex}, {a.uv, b.uv, c.uv}, {a.normal, b.normal, c.normal}});
  t.GroupTable.push_back(t.currentGroup);
  t.FaceLine.push_back(t.lineNumber);
}

void AddTriangle(const Corner& a, const Corner& b, const Corner& c, ObjTables& t) {
  if (t.objFaceCount() == t.faceLimit)
    throw EDataError(Format(
        t.recordSections && !t.oneMeshLimits ? meshswap_msg::kObjTooManyFacesInFile : meshswap_msg::kObjTooManyFaces,
        t.lineNumber, t.faceLimit));
  PushTriangle(a, b, c, t);
  t.highestVertex = std::max({t.highestVertex, a.vertex, b.vertex, c.vertex});
  t.highestUv = std::max({t.highestUv, a.uv, b.uv, c.uv});
  t.highestNormal = std::max({t.highestNormal, a.normal, b.normal, c.normal});
  if (a.normal == NORMAL_PENDING || b.normal == NORMAL_PENDING || c.normal == NORMAL_PENDING)
    t.cornerWithoutNormal = true;
}

// After the triangles of a face of `corners` corners from firstFace on: a
// polygon is noted for the cut, and the face's group or object counted.
void EndFaceLine(std::int32_t firstFace, std::int32_t corners, ObjTables& t) {
  if (corners > 3) t.PolygonTable.push_back(ObjPolygon{firstFace, corners});
  if (!t.partCounted) {
    ++t.counts.parts;
    t.partCounted = true;
  }
}

// A polygon goes in as the fan (1, 2, 3), (1, 3, 4), …, which holds all its
// corners and as many triangles as any cut; once the whole file is read and
// every position known, FinishObjRead cuts it again where the fan does not
// cover it.
void ReadFaceLine(LineTokens& tokens, ObjTables& t) {
  const std::int32_t firstFace = t.objFaceCount();
  const Corner first = tokens.NeedCorner(1, t);
  Corner previous = tokens.NeedCorner(2, t);
  Corner next = tokens.NeedCorner(3, t);
  AddTriangle(first, previous, next, t);
  std::int32_t corners = 3;
  Corner further;
  while (tokens.NextCorner(further, t)) {
    previous = next;
    next = further;
    AddTriangle(first, previous, next, t);
    ++corners;
  }
  EndFaceLine(firstFace, corners, t);
}

// Elements of an OBJ file that have no faces: lines, points, curves and
// surfaces.
bool IsElementWithoutFaces(std::string_view kind) {
  return kind == "l" || kind == "p" || kind == "curv" || kind == "curv2" || kind == "surf";
}

// Ends the open section of the list, and starts one when the line names one.
void StartSection(std::vector<ObjSection>& sections, std::string_view name, ObjTables& t) {
  if (!sections.empty() && sections.back().endFace < 0) sections.back().endFace = t.objFaceCount();
  if (name.empty()) return;
  if (sections.size() == static_cast<std::size_t>(OBJ_SECTION_LIMIT))
    throw EDataError(Format(meshswap_msg::kObjTooManySections, t.lineNumber, OBJ_SECTION_LIMIT));
  sections.push_back(
      ObjSection{std::string(name.substr(0, OBJ_SECTION_NAME_LIMIT + 1)), t.lineNumber, t.objFaceCount(), -1});
}

// The file's first line, a comment: what follows its '#', without the
// blanks round it. Out of line, so that the reading of every other line
// stays small.
[[gnu::noinline]] void KeepFirstComment(std::string_view line, ObjTables& t) {
  t.firstComment = TrimBlanks(line.substr(1)).substr(0, FIRST_COMMENT_LIMIT);
}

void InterpretObjLine(std::string_view line, const char* textEnd, ObjTables& t) {
  LineTokens tokens(line, textEnd);
  const std::string_view kind = tokens.Need(0);
  if (kind == "v") {
    ReadVertexLine(tokens, t);
  } else if (kind == "vt") {
    ReadUvLine(tokens, t);
  } else if (kind == "vn") {
    ObjDigits* digits = KeptDigits(t, t.normalDigits);
    const float x = tokens.NeedFloat(1, digits);
    const float y = tokens.NeedFloat(2, digits);
    const float z = tokens.NeedFloat(3, digits);
    AddNormal(x, y, z, t);
  } else if (kind == "s") {
    ReadGroupLine(tokens, t);
  } else if (kind == "f") {
    ReadFaceLine(tokens, t);
  } else if (kind == "g" || kind == "o") {
    t.partCounted = false;
    if (t.recordSections) StartSection(kind == "o" ? t.Sections : t.GroupSections, tokens.Rest(), t);
  } else if (IsElementWithoutFaces(kind)) {
    ++t.counts.ignoredElements;
  } else if (t.lineNumber == 1 && line.front() == '#') {
    KeepFirstComment(line, t);
  }
}

// Makes room in the tables for every entry that a text of `size` bytes can
// hold, within the limits, so that they do not grow (and copy what they
// hold) during the read; a size below 0 (a pipe's) leaves them as they are.
// No "v", "vt" or "vn" line is shorter than 7 bytes with its line end.
// Room that is not filled costs address space, not memory.
//
// Huge pages only for a text of HUGE_PAGE_TEXT bytes or more: each table
// that has them clears a whole huge page (2 MiB) when it is first touched,
// and the tables of a smaller text fill too little of theirs for the fewer
// page faults to pay for that (a 1.7 MB file: a third of its read went to
// clearing pages).
constexpr std::int64_t HUGE_PAGE_TEXT = std::int64_t{32} << 20;

void ReserveFor(std::int64_t size, ObjTables& t) {
  if (size < 0) return;
  const std::int64_t entries = size / 7 + 1;
  const auto room = [entries](std::int32_t limit) { return static_cast<std::size_t>(std::min<std::int64_t>(entries, limit)); };
  // A face line of n corners takes at least 4n + 2 bytes for its n - 2
  // triangles: 4 bytes or more per triangle.
  const std::size_t faces = static_cast<std::size_t>(std::min<std::int64_t>(size / 4 + 1, t.faceLimit));
  const bool huge = size >= HUGE_PAGE_TEXT;
  const auto reserve = [huge](auto& table, std::size_t count) {
    if (huge) ReserveLargeTable(table, count);
    else table.reserve(count);
  };
  reserve(t.VertexTable, room(OBJ_VERTEX_LIMIT));
  reserve(t.UvTable, room(t.uvLimit));
  // and a geometric normal for every triangle at most
  reserve(t.NormalTable, room(OBJ_VERTEX_LIMIT) + faces);
  reserve(t.FaceTable, faces);
  reserve(t.GroupTable, faces);
  reserve(t.FaceLine, faces);
}

void BeginObjRead(std::int64_t size, ObjTables& t) {
  t.VertexTable.clear();
  t.UvTable.clear();
  t.NormalTable.clear();
  t.FaceTable.clear();
  t.GroupTable.clear();
  t.FaceLine.clear();
  t.PolygonTable.clear();
  t.objNormalCount = 0;
  t.currentGroup = 0;
  t.partCounted = false;
  t.lineNumber = 0;
  t.counts = ObjReadCounts{};
  t.highestVertex = t.highestUv = t.highestNormal = -1;
  t.zeroNormalLines = 0;
  t.cornerWithoutNormal = false;
  t.refusalAdvice.clear();
  t.firstComment.clear();
  t.Sections.clear();
  t.GroupSections.clear();
  t.sectionsAreGroups = false;
  t.positionDigits = t.uvDigits = t.normalDigits = ObjDigits{};
  const bool fileLimits = t.recordSections && !t.oneMeshLimits;
  t.faceLimit = fileLimits ? OBJ_VERTEX_LIMIT : OBJ_FACE_LIMIT;
  t.uvLimit = fileLimits ? OBJ_VERTEX_LIMIT : OBJ_UV_LIMIT;
  ReserveFor(size, t);
}

// Closes the open sections and keeps those of the "o" lines, or of the "g"
// lines when the file names no object.
void FinishSections(ObjTables& t) {
  for (std::vector<ObjSection>* sections : {&t.Sections, &t.GroupSections})
    if (!sections->empty() && sections->back().endFace < 0) sections->back().endFace = t.objFaceCount();
  t.sectionsAreGroups = t.Sections.empty() && !t.GroupSections.empty();
  if (t.Sections.empty()) t.Sections.swap(t.GroupSections);
  t.GroupSections.clear();
}

// The unit normal of triangle (a, b, c), taken in the file's own coordinates
// (the stored order swaps two axes, which would turn the normal round) and
// returned in stored order.
StoredTriple GeometricNormal(const StoredTriple& a, const StoredTriple& b, const StoredTriple& c) {
  const double ux = double{b[0]} - a[0], uy = double{b[2]} - a[2], uz = double{b[1]} - a[1];
  const double vx = double{c[0]} - a[0], vy = double{c[2]} - a[2], vz = double{c[1]} - a[1];
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length == 0) return StoredTriple{0, 0, 0};
  return StoredTriple{static_cast<float>(nx / length), static_cast<float>(nz / length),
                      static_cast<float>(ny / length)};
}

void CheckPastEnd(std::int32_t index, std::int32_t count, const char* kind, std::int32_t line) {
  if (index >= count) throw EDataError(Format(meshswap_msg::kObjNumberPastEnd, line, kind, index + 1, count));
}

// Whether a read cuts its polygons only where a mesh can take them: with the
// sections recorded for the swap by name, which refuses a face outside every
// section and a section beyond one mesh's limits (a single face line of
// 100,000 corners would otherwise take seconds to cut before the refusal).
bool CutsOnlyWhatAMeshTakes(const ObjTables& t) { return t.recordSections && !t.oneMeshLimits; }

// Cuts every polygon whose fan does not cover it again, in place: it keeps
// its corners and its number of triangles. With CutsOnlyWhatAMeshTakes, a
// polygon outside the sections that a mesh can take keeps its fan and is
// not counted.
void CutPolygons(ObjTables& t) {
  std::vector<Corner> corners;
  std::vector<PolygonPoint> points;
  std::vector<CornerTriple> triangles;
  const bool onlyWhatAMeshTakes = CutsOnlyWhatAMeshTakes(t);
  std::size_t section = 0;  // the sections and polygons are both in file order
  for (const ObjPolygon& polygon : t.PolygonTable) {
    if (onlyWhatAMeshTakes) {
      while (section < t.Sections.size() && t.Sections[section].endFace <= polygon.firstFace) ++section;
      if (section == t.Sections.size()) break;
      const ObjSection& s = t.Sections[section];
      if (polygon.firstFace < s.firstFace || s.endFace - s.firstFace > OBJ_FACE_LIMIT) continue;
    }
    const auto first = static_cast<std::size_t>(polygon.firstFace);
    const auto count = static_cast<std::size_t>(polygon.corners);
    // The fan's triangles hold corner 1, then corners 2 and 3, then one more
    // each. The corners themselves are gathered only for a polygon that the
    // fan does not cover.
    const auto fanCorner = [&](std::size_t i) {
      const ObjFace& f = t.FaceTable[i < 2 ? first : first + i - 2];
      const int k = i < 2 ? static_cast<int>(i) : 2;
      return Corner{f.vertexIndex[k], f.uvIndex[k], f.normalIndex[k]};
    };
    points.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const StoredTriple& p = t.VertexTable[static_cast<std::size_t>(fanCorner(i).vertex)];
      points[i] = PolygonPoint{p[0], p[1], p[2]};
    }
    const PolygonCut cut = TriangulatePolygon(points, triangles);
    ++t.counts.polygons;
    if (cut == PolygonCut::NotSimple) ++t.counts.notSimple;
    if (cut == PolygonCut::Fan) continue;
    corners.resize(count);
    for (std::size_t i = 0; i < count; ++i) corners[i] = fanCorner(i);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      ObjFace& face = t.FaceTable[first + i];
      for (int k = 0; k < 3; ++k) {
        const Corner& c = corners[static_cast<std::size_t>(triangles[i][static_cast<std::size_t>(k)])];
        face.vertexIndex[k] = c.vertex;
        face.uvIndex[k] = c.uv;
        face.normalIndex[k] = c.normal;
      }
    }
  }
}

// Smoothing groups outside 0 to 255, each number once.
std::int32_t CountWrappedGroups(const std::vector<std::int32_t>& groups) {
  std::vector<std::int32_t> wrapped;
  for (std::int32_t g : groups)
    if (g < 0 || g > 255) wrapped.push_back(g);
  std::sort(wrapped.begin(), wrapped.end());
  return static_cast<std::int32_t>(std::unique(wrapped.begin(), wrapped.end()) - wrapped.begin());
}

// With the whole file read: every number a face names must be in the file,
// polygons are cut where their fan does not cover them, and every corner
// without a normal number gets its normal.
void FinishObjRead(ObjTables& t) {
  const std::int32_t vertexCount = t.objVertexCount(), uvCount = t.objUvCount();
  const bool inRange = t.highestVertex < vertexCount && t.highestUv < uvCount && t.highestNormal < t.objNormalCount;
  for (std::size_t i = 0; !inRange && i < t.FaceTable.size(); ++i) {
    const ObjFace& face = t.FaceTable[i];
    const std::int32_t line = t.lineNumber = t.FaceLine[i];
    for (int k = 0; k < 3; ++k) {
      CheckPastEnd(face.vertexIndex[k], vertexCount, VERTEX, line);
      CheckPastEnd(face.uvIndex[k], uvCount, TEXTURE_COORDINATE, line);
      if (face.normalIndex[k] != NORMAL_PENDING) CheckPastEnd(face.normalIndex[k], t.objNormalCount, NORMAL, line);
    }
  }
  if (t.recordSections) FinishSections(t);
  CutPolygons(t);
  t.counts.wrappedGroups = CountWrappedGroups(t.GroupTable);
  // A zero normal ("vn 0 0 0", as some programs write for every corner)
  // gives no direction: such a corner gets the triangle's normal, as one
  // without a normal does.
  auto zero = [&](std::int32_t n) {
    const StoredTriple& v = t.NormalTable[static_cast<std::size_t>(n)];
    return v[0] == 0 && v[1] == 0 && v[2] == 0;
  };
  for (ObjFace& face : t.FaceTable) {
    if (!t.cornerWithoutNormal && t.zeroNormalLines == 0) break;
    std::int32_t geometric = NORMAL_PENDING;
    bool unnamed = false;
    for (int k = 0; k < 3; ++k) {
      std::int32_t& normal = face.normalIndex[k];
      if (normal == NORMAL_PENDING && face.vertexIndex[k] < t.objNormalCount) normal = face.vertexIndex[k];
      if (normal != NORMAL_PENDING) {
        if (t.zeroNormalLines == 0 || !zero(normal)) continue;
        ++t.counts.zeroNormals;
      } else {
        unnamed = true;
      }
      if (geometric == NORMAL_PENDING) {
        geometric = static_cast<std::int32_t>(t.NormalTable.size());
        t.NormalTable.push_back(GeometricNormal(t.VertexTable[face.vertexIndex[0]],
                                                t.VertexTable[face.vertexIndex[1]],
                                                t.VertexTable[face.vertexIndex[2]]));
      }
      normal = geometric;
    }
    if (unnamed) ++t.counts.computedNormals;
  }
  t.lineNumber = 0;
}

// The first CR or LF in [p, end), or end. Sixteen bytes at a time where the
// processor has SSE2: lines are short, but there are many of them.
const char* FindLineEnd(const char* p, const char* end) {
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (hits != 0) return p + std::countr_zero(static_cast<unsigned>(hits));
  }
#endif
  while (p != end && *p != '\n' && *p != '\r') ++p;
  return p;
}

// The refusal of the line after the last one read.
[[noreturn]] void LineTooLong(ObjTables& t) {
  ++t.lineNumber;
  throw EDataError(Format(meshswap_msg::kObjLineTooLong, t.lineNumber, OBJ_LINE_LIMIT));
}

// The most corners a face line read by ReadPlainFaceLine may have; a longer
// one takes the general way.
constexpr int PLAIN_FACE_CORNERS = 32;

// A face line as the exporter and modelling programs write it: "f", then
// each corner after one space as positive numbers, digits alone,
// vertex/texture or vertex/texture/normal, the last one followed by the
// line's CR or LF. Such a line is read in one pass into the triangles that
// ReadFaceLine makes of it; any other line (another form, a signed number
// or one of 0, more corners than PLAIN_FACE_CORNERS, a face past the limit)
// returns nullptr, having changed nothing, and is read the general way,
// which refuses what it must.
const char* ReadPlainFaceLine(const char* p, const char* end, ObjTables& t) {
  if (p[1] != ' ') return nullptr;
  // Filled field by field: no need to clear them first.
  struct PlainCorner {
    std::int32_t vertex, uv, normal;
  } corners[PLAIN_FACE_CORNERS];
  int count = 0;
  const char* q = p + 1;
  std::int32_t highestVertex = t.highestVertex, highestUv = t.highestUv, highestNormal = t.highestNormal;
  bool withoutNormal = false;
  for (;;) {
    if (*q != ' ' || count == PLAIN_FACE_CORNERS) return nullptr;
    std::int32_t vertex = 0, uv = 0, normal = 0;
    q = ScanDigitsInt(q + 1, end, vertex);
    if (q == nullptr || q == end || *q != '/' || vertex <= 0) return nullptr;
    q = ScanDigitsInt(q + 1, end, uv);
    if (q == nullptr || q == end || uv <= 0) return nullptr;
    PlainCorner& c = corners[count++];
    c.vertex = vertex - 1;
    c.uv = uv - 1;
    highestVertex = std::max(highestVertex, c.vertex);
    highestUv = std::max(highestUv, c.uv);
    if (*q == '/') {
      q = ScanDigitsInt(q + 1, end, normal);
      if (q == nullptr || q == end || normal <= 0) return nullptr;
      c.normal = normal - 1;
      highestNormal = std::max(highestNormal, c.normal);
    } else {
      c.normal = NORMAL_PENDING;
      withoutNormal = true;
    }
    if (*q == '\r' || *q == '\n') break;
  }
  if (count < 3 || t.objFaceCount() + (count - 2) > t.faceLimit) return nullptr;
  const char* next = q + 1;
  if (*q == '\r') {
    if (next == end) return nullptr;  // an LF after it would start the next block
    if (*next == '\n') ++next;
  }
  ++t.lineNumber;
  const std::int32_t firstFace = t.objFaceCount();
  const auto corner = [&](int k) { return Corner{corners[k].vertex, corners[k].uv, corners[k].normal}; };
  for (int k = 2; k < count; ++k) PushTriangle(corner(0), corner(k - 1), corner(k), t);
  t.highestVertex = highestVertex;
  t.highestUv = highestUv;
  t.highestNormal = highestNormal;
  t.cornerWithoutNormal = t.cornerWithoutNormal || withoutNormal;
  EndFaceLine(firstFace, count, t);
  return next;
}

// The vertex, normal and texture-coordinate lines that make up most of a
// file, as the exporter writes them: the keyword, each number after one
// space, the last one followed by the line's CR or LF. Such a line is read
// in one pass, its end found by its last number, into the entries and
// refusals that InterpretObjLine gives it: the numbers are scanned as there
// and rounded in the same order once all are scanned. Returns where the next
// line starts, or nullptr, having changed nothing, for any other line.
const char* ReadPlainLine(const char* p, const char* end, ObjTables& t) {
  if (end - p < 4) return nullptr;
  if (p[0] == 'f') return ReadPlainFaceLine(p, end, t);
  if (p[0] != 'v') return nullptr;
  const char kind = p[1] == ' ' ? 'v' : (p[1] == 't' || p[1] == 'n') && p[2] == ' ' ? p[1] : '\0';
  if (kind == '\0') return nullptr;
  const int count = kind == 't' ? 2 : 3;
  const char* q = p + (kind == 'v' ? 2 : 3);
  ObjDigits* digits = KeptDigits(t, kind == 't' ? t.uvDigits : kind == 'n' ? t.normalDigits : t.positionDigits);
  double values[3];
  NumberPrecision precisions[3];
  for (int i = 0; i < count; ++i) {
    const char* tail = digits != nullptr ? ScanFloat(q, end, OBJ_DECIMAL_SEPARATOR, values[i], precisions[i])
                                         : ScanFloat(q, end, OBJ_DECIMAL_SEPARATOR, values[i]);
    if (tail == nullptr || tail == end) return nullptr;
    if (i + 1 < count ? *tail != ' ' : *tail != '\r' && *tail != '\n') return nullptr;
    q = tail + 1;
  }
  const char* lineEnd = q - 1;
  if (static_cast<std::size_t>(lineEnd - p) > OBJ_LINE_LIMIT) return nullptr;
  if (*lineEnd == '\r') {
    if (q == end) return nullptr;  // an LF after it would start the next block
    if (*q == '\n') ++q;
  }
  ++t.lineNumber;
  if (digits != nullptr)
    for (int i = 0; i < count; ++i) NoteDigits(precisions[i], *digits);
  if (kind == 't') {
    const float u = RoundToSingle(values[0]);
    AddUv(u, RoundToSingle(-values[1]), t);
    return q;
  }
  const float x = RoundToSingle(values[0]);
  const float y = RoundToSingle(values[1]);
  const float z = RoundToSingle(values[2]);
  if (kind == 'n') {
    AddNormal(x, y, z, t);
  } else {
    AddTriple(x, y, z, t.VertexTable, t.lineNumber, meshswap_msg::kObjTooManyVertices);
  }
  return q;
}

// Keeps, for meshtool, what the refusal of `line` means and what to do.
void RecordAdvice(std::string_view line, const Exception& refusal, ObjTables& t) {
  t.refusalAdvice = ObjRefusalAdvice(line, refusal, t.objUvCount());
}

// Interprets the whole lines in [p, end): a line ends at CR, LF or CR LF.
// Returns where the first incomplete line starts; with `last`, the text ends
// at `end` and its last line needs no line end. pendingCr carries a CR that
// ended the previous block, whose LF may start this one.
const char* InterpretLines(const char* p, const char* end, bool last, bool& pendingCr, ObjTables& t) {
  if (pendingCr && p != end) {
    if (*p == '\n') ++p;
    pendingCr = false;
  }
  while (p != end) {
    const char* next;
    try {
      next = ReadPlainLine(p, end, t);
    } catch (const Exception& refusal) {
      RecordAdvice(std::string_view(p, static_cast<std::size_t>(FindLineEnd(p, end) - p)), refusal, t);
      throw;
    }
    if (next != nullptr) {
      p = next;
      continue;
    }
    const char* e = FindLineEnd(p, end);
    if (static_cast<std::size_t>(e - p) > OBJ_LINE_LIMIT) LineTooLong(t);
    if (e == end && !last) break;
    ++t.lineNumber;
    if (e != p) {
      const std::string_view line(p, static_cast<std::size_t>(e - p));
      try {
        InterpretObjLine(line, end, t);
      } catch (const Exception& refusal) {
        RecordAdvice(line, refusal, t);
        throw;
      }
    }
    if (e == end) return end;
    if (*e == '\r') {
      if (e + 1 == end) pendingCr = true;
      else if (e[1] == '\n') ++e;
    }
    p = e + 1;
  }
  return p;
}

// The UTF-8 byte-order mark that some editors put at the start of a text
// file. It is no part of the first line: left there, it would make the first
// "v" an unknown keyword and drop that vertex.
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

}  // namespace

ObjTables::ObjTables() {
  VertexTable.reserve(OBJ_UV_LIMIT);
  UvTable.reserve(OBJ_UV_LIMIT);
  NormalTable.reserve(OBJ_UV_LIMIT + OBJ_FACE_LIMIT);
  FaceTable.reserve(OBJ_FACE_LIMIT);
  GroupTable.reserve(OBJ_FACE_LIMIT);
  FaceLine.reserve(OBJ_FACE_LIMIT);
  // Each polygon adds at least two triangles.
  PolygonTable.reserve(OBJ_FACE_LIMIT / 2);
}

void ReadObjText(std::string_view text, ObjTables& tables) {
  if (text.starts_with(UTF8_BYTE_ORDER_MARK)) text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
  BeginObjRead(static_cast<std::int64_t>(text.size()), tables);
  bool pendingCr = false;
  InterpretLines(text.data(), text.data() + text.size(), true, pendingCr, tables);
  FinishObjRead(tables);
}

void ReadObjFile(const std::string& nativePath, ObjTables& tables) {
  File file = File::Open(nativePath, File::Mode::Read);
  if (!file.IsOpen()) throw EFOpenError(nativePath, errno);
  BeginObjRead(file.IsRegular() ? file.Size() : -1, tables);
  std::vector<char> buffer(OBJ_READ_BLOCK);
  std::size_t kept = 0;  // bytes of an incomplete line at the start of the buffer
  bool pendingCr = false;
  bool atStart = true;
  for (;;) {
    if (kept == buffer.size()) buffer.resize(buffer.size() * 2);
    // Read in order, not at positions: the file may be a pipe.
    const std::int64_t got = file.Read(buffer.data() + kept, buffer.size() - kept);
    if (got < 0) {
      tables.lineNumber = 0;
      throw EFileError(Format(msg::kCannotRead, NativeToGbk(nativePath)));
    }
    const bool last = got == 0;
    const char* begin = buffer.data();
    const char* end = begin + kept + got;
    if (atStart) {
      const std::string_view head(begin, static_cast<std::size_t>(end - begin));
      // A pipe may hand the mark over in pieces: wait until it is whole.
      if (!last && head.size() < UTF8_BYTE_ORDER_MARK.size() && UTF8_BYTE_ORDER_MARK.starts_with(head)) {
        kept = head.size();
        continue;
      }
      if (head.starts_with(UTF8_BYTE_ORDER_MARK)) begin += UTF8_BYTE_ORDER_MARK.size();
      atStart = false;
    }
    const char* rest = InterpretLines(begin, end, last, pendingCr, tables);
    if (last) break;
    kept = static_cast<std::size_t>(end - rest);
    std::memmove(buffer.data(), rest, kept);
  }
  tables.lineNumber = 0;
  FinishObjRead(tables);
}
