/*
 * Finds the meshes in one pass over the archive's chunks. ScanArchive passes the same MeshScan to
 * ClassifyChunk for each visited chunk, so the state and the half-filled row carry over between
 * calls. A sequence that the archive's end cuts off stays in pending and is not published.
 */
#include "meshpull/scan.h"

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
    // row refers to scan.pending, which was just moved from. A fresh entry also keeps this mesh's
    // offset out of the next one, which may have no first-form placement to overwrite it.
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
