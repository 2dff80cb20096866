/*
 * Turns a walk over an archive's chunks into a table of meshes, and holds the number, name and
 * coordinate rules that go with it. ScanArchive passes each visited chunk to ClassifyChunk, which
 * fills scan.pending and moves it to scan.meshes once the name arrives. scanState carries the
 * progress between calls, so chunks must come in archive order.
 */
#include "model/mesh_list.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/exceptions.h"
#include "platform/text_codec.h"

void ClassifyChunk(File& file, const archive::ChunkVisit& visit, MeshScan& scan) {
  const archive::ChunkHeader& h = visit.header;
  MeshEntry& row = scan.pending;
  if (archive::isPlacementFirstForm(h) && scan.scanState == 0) {
    // Of several such chunks before the geometry the last one counts.
    const archive::Triple t = archive::readPlacement(file, visit.bodyOffset, 3).first;
    row.offsetX = t.x;
    row.offsetY = t.y;
    row.offsetZ = t.z;
  } else if (archive::isGeometry(h) && scan.scanState == 0) {
    row.geometryOffset = visit.bodyOffset;
    scan.scanState = 1;
  } else if (archive::isPlacementSecondForm(h) && scan.scanState == 1) {
    const archive::Triple t = archive::readPlacement(file, visit.bodyOffset, 3).first;
    row.offsetX += t.x;
    row.offsetY += t.y;
    row.offsetZ += t.z;
    scan.scanState = 2;
  } else if (archive::isNameWithSubtype0(h) && scan.scanState == 2) {
    row.name = archive::readName(file, visit.bodyOffset, h.length, MESHPULL_NAME_CAPACITY);
    scan.meshes.push_back(std::move(row));
    // The move leaves the offsets in place, so without this reset a next mesh lacking a length-66
    // placement would start from the old offset instead of 0.
    row = MeshEntry{};
    scan.scanState = 0;
  }
}

MeshScan ScanArchive(File& file, const std::function<void(const archive::ChunkVisit&)>& afterChunk) {
  MeshScan scan;
  archive::walkChunks(file, [&](const archive::ChunkVisit& visit) {
    scan.chunkNumber = visit.chunkNumber;
    ClassifyChunk(file, visit, scan);
    if (afterChunk) afterChunk(visit);
  });
  return scan;
}

void CheckMeshNumber(std::int64_t number, std::size_t count, const std::string& archivePath) {
  // Comes first because count - 1 below would wrap round for an empty list.
  if (count == 0) throw EDataError(Format(model_msg::kNoMeshAtAll, number, NativeToGbk(archivePath)));
  if (number < 0 || static_cast<std::uint64_t>(number) >= count)
    throw EDataError(Format(model_msg::kNoMeshNumber, number, NativeToGbk(archivePath), count - 1));
}

std::string ObjMeshName(const std::string& name, bool utf8) {
  std::string mended = name;
  // Works on the raw GBK bytes: no two-byte character contains CR or LF.
  std::replace_if(mended.begin(), mended.end(), [](char c) { return c == '\r' || c == '\n'; }, '_');
  return utf8 ? GbkToUtf8(mended) : mended;
}

bool IsSignallingNan(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  // 0x7F800001 qualifies; 0x7FC00000 is quiet and 0x7F800000 is infinity.
  return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0 && (bits & 0x00400000u) == 0;
}

float ShiftedCoordinate(float coordinate, float offset) {
  // Tested before the addition, which would turn a signalling NaN quiet; a quiet NaN passes
  // through as the sum.
  if (IsSignallingNan(coordinate) || IsSignallingNan(offset)) throw EInvalidOp();
  const float sum = coordinate + offset;
  if (std::isnan(sum) && !std::isnan(coordinate) && !std::isnan(offset)) throw EInvalidOp();  // INF + -INF
  if (std::isinf(sum) && std::isfinite(coordinate) && std::isfinite(offset)) throw EOverflow();
  return sum;
}
