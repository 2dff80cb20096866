// The model replacer's messages: the OBJ reader's and the archive rewrite's
// refusals, shared by the code that raises them and the tests that check
// them. Formats for Format; the run-time stand-in's own are in
// platform/exceptions.h.
#pragma once

namespace meshswap_msg {

// The OBJ reader.
inline constexpr const char* kObjTooManyFaces =
    "Line %d of the OBJ file: more than %d triangles; one mesh holds at most that many (3 vertices each, "
    "numbered in 16 bits)";
inline constexpr const char* kObjTooManyUvs =
    "Line %d of the OBJ file: more than %d texture coordinates; one mesh holds at most that many";
inline constexpr const char* kObjTooManyVertices =
    "Line %d of the OBJ file: more than %d vertices; that is far beyond what one mesh can use";
inline constexpr const char* kObjTooManyNormals =
    "Line %d of the OBJ file: more than %d normals; that is far beyond what one mesh can use";
inline constexpr const char* kObjLineTooLong = "Line %d of the OBJ file is longer than %d bytes";
// The kind of entry (vertex, texture coordinate, normal), its number, and how
// many the file or the lines before hold.
inline constexpr const char* kObjNumberPastEnd = "Line %d of the OBJ file: a face names %s %d, but the file has %d";
inline constexpr const char* kObjNumberBeforeStart =
    "Line %d of the OBJ file: a face names %s %d, but only %d come before that line";
inline constexpr const char* kObjNumberZero = "Line %d of the OBJ file: a face names %s 0; the numbers start at 1";
inline constexpr const char* kObjCornerWithoutUv =
    "Line %d of the OBJ file: the face corner '%s' has no texture coordinate (vertex//normal); every corner "
    "needs one";
// A refusal of the run-time library's own (a number, a missing token) with
// the OBJ line it came from, where the window has no room for it.
inline constexpr const char* kObjLine = "Line %d of the OBJ file: %s";

// The rewrite: chunk number, header offset and length, then the source
// archive's path.
inline constexpr const char* kOutputIsSource = "The output is the source archive itself: %s";
inline constexpr const char* kOutputIsObj = "The output is the OBJ file itself: %s";
inline constexpr const char* kChunkPastEnd = "Chunk %d at offset %d runs past the end of the archive %s";
inline constexpr const char* kGeometryTooShort =
    "Chunk %d at offset %d: a geometry chunk of length %d is too short for its vertex count (archive %s)";
inline constexpr const char* kVerticesPastChunk =
    "Chunk %d at offset %d: a geometry chunk of length %d cannot hold %d vertices (archive %s)";

}  // namespace meshswap_msg
