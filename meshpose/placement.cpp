#include "meshpose/placement.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "meshpose/messages.h"
#include "platform/exceptions.h"
#include "platform/float_text.h"
#include "platform/number_text.h"
#include "platform/text_codec.h"

namespace {

// Where the two chunks' headers lie, from the recorded positions.
std::int64_t PlacementHeaderOffset(const PlacementRecord& r) {
  return r.placementPos - archive::PLACEMENT_TRIPLES_OFFSET - archive::CHUNK_HEADER_SIZE;
}
std::int64_t MatrixHeaderOffset(const PlacementRecord& r) {
  return r.matrixPos - archive::MATRIX_ROWS_OFFSET - archive::CHUNK_HEADER_SIZE;
}

bool SameHeader(const archive::ChunkHeader& a, const archive::ChunkHeader& b) {
  return a.type == b.type && a.subtype == b.subtype && a.length == b.length;
}

// Halfway between the largest single and 2^128: from here on a double
// rounds to an infinity.
constexpr double SINGLE_ROUNDS_TO_INFINITY = 0x1.ffffffp127;

// values index of the X of each triple: two placement triples, three matrix rows.
constexpr std::size_t FIRST_TRIPLE = 0, SECOND_TRIPLE = 3, MATRIX_ROW0 = 6;

archive::Triple TripleAt(const PlacementValues& v, std::size_t i) { return {v[i], v[i + 1], v[i + 2]}; }

void SetTriple(PlacementValues& v, std::size_t i, const archive::Triple& t) {
  v[i] = t.x;
  v[i + 1] = t.y;
  v[i + 2] = t.z;
}

bool ReadRecordBytes(File& archiveFile, const PlacementRecord& r, PlacementBytes& bytes) {
  bool complete = archiveFile.ReadExact(r.placementPos, bytes.placement, PlacementBytes::PLACEMENT_SIZE);
  for (std::size_t row = 0; row < 3; ++row)
    complete =
        complete && archiveFile.ReadExact(r.matrixPos + archive::MATRIX_ROW_STRIDE * static_cast<std::int64_t>(row),
                                          bytes.rows[row], PlacementBytes::ROW_SIZE);
  return complete;
}

// A failure after every number was written: the message says they were,
// and the system's reason what could not be confirmed.
EFileError WrittenButNot(const char* format, const std::string& path, int error) {
  return EFileError(Format(format, NativeToGbk(path), std::strerror(error)));
}

// Best effort: a write that just failed may fail again.
void RestoreRecordBytes(File& archiveFile, const PlacementRecord& r, const PlacementBytes& bytes) {
  archiveFile.WriteAt(r.placementPos, bytes.placement, PlacementBytes::PLACEMENT_SIZE);
  for (std::size_t row = 0; row < 3; ++row)
    archiveFile.WriteAt(r.matrixPos + archive::MATRIX_ROW_STRIDE * static_cast<std::int64_t>(row), bytes.rows[row],
                        PlacementBytes::ROW_SIZE);
}

}  // namespace

// ---- scan --------------------------------------------------------------------

void ScanChunk(File& file, const archive::ChunkVisit& visit, PlacementScan& scan) {
  const archive::ChunkHeader& h = visit.header;
  PlacementRecord& record = scan.pending;
  // A body cut short by the end of the file belongs to the last chunk, so a
  // sequence holding one never completes: every published record's numbers
  // lie inside their chunks.
  if (archive::isPlacementFirstForm(h) && scan.scanState == 0) {
    const archive::PlacementRead p = archive::readPlacement(file, visit.bodyOffset, 6);
    record.placementPos = p.position;
    record.placementHeader = h;
    SetTriple(record.values, FIRST_TRIPLE, p.first);
    SetTriple(record.values, SECOND_TRIPLE, p.second);
    scan.scanState = 1;
  } else if (archive::isMatrix(h) && h.length >= archive::MATRIX_MIN_BODY && scan.scanState == 1) {
    const archive::MatrixRead m = archive::readMatrix(file, visit.bodyOffset);
    record.matrixPos = m.position;
    record.matrixHeader = h;
    for (std::size_t r = 0; r < 3; ++r) SetTriple(record.values, MATRIX_ROW0 + 3 * r, m.rows[r]);
    scan.scanState = 2;
  } else if (archive::isNameAnySubtype(h) && scan.scanState == 2) {
    record.name = archive::readName(file, visit.bodyOffset, h.length, MESHPOSE_NAME_CAPACITY);
    ReadRecordBytes(file, record, record.opened);
    scan.records.push_back(std::move(record));
    record = PlacementRecord{};
    scan.scanState = 0;
  }
}

PlacementScan ScanPlacements(File& file) {
  PlacementScan scan;
  archive::walkChunks(file, [&](const archive::ChunkVisit& visit) { ScanChunk(file, visit, scan); });
  return scan;
}

void OpenPlacementArchive(const std::string& nativePath, PlacementTable& table, File::Mode mode) {
  table = PlacementTable{};
  File file = archive::openArchive(nativePath, mode);
  PlacementScan scan = ScanPlacements(file);
  table.records = std::move(scan.records);
  table.archivePath = nativePath;
  table.archiveSize = file.Size();
}

// ---- display and commit ---------------------------------------------------------

PlacementTexts RecordTexts(const PlacementRecord& record, char decimalSeparator) {
  PlacementTexts texts;
  for (std::size_t j = 0; j < PLACEMENT_VALUE_COUNT; ++j) texts[j] = FloatToStr(record.values[j], decimalSeparator);
  return texts;
}

void CommitEdits(const PlacementTexts& texts, char decimalSeparator, PlacementRecord& record,
                 const PlacementTexts* shown) {
  for (std::size_t j = 0; j < PLACEMENT_VALUE_COUNT; ++j) {
    if (shown != nullptr && texts[j] == (*shown)[j]) continue;
    const double converted = StrToFloat(texts[j], decimalSeparator);
    // A number at or beyond the point where rounding to single gives an
    // infinity could not be shown and taken back; refuse it like a bad text.
    if (std::fabs(converted) >= SINGLE_ROUNDS_TO_INFINITY)
      throw EConvertError(Format(msg::kInvalidFloat, texts[j]));
    float value = static_cast<float>(converted);
    // "-0" and negative numbers too small for a single come back as +0.
    if (value == 0.0f) value = 0.0f;
    record.values[j] = value;
  }
}

// ---- write-back -------------------------------------------------------------------

void WriteBackPlacements(File& archiveFile, PlacementTable& table) {
  if (table.records.empty()) return;
  const std::string& path = table.archivePath;
  // The recorded positions are only meaningful for the archive as it was
  // scanned: check everything before the first write, so a changed archive
  // is left as it is. The bytes about to be overwritten are kept, so that a
  // write failing part-way can put back the records written before it.
  std::vector<PlacementBytes> before(table.records.size());
  // Another write-back between this one's check and its flush could not be
  // seen by the check.
  const File::Lock lock = archiveFile.TryLock();
  if (lock == File::Lock::Busy) throw EDataError(Format(meshpose_msg::kArchiveBusy, NativeToGbk(path)));
  // A filesystem without locks still gets the check below.
  struct Unlock {
    File& file;
    bool taken;
    ~Unlock() {
      if (taken) file.Unlock();
    }
  } unlock{archiveFile, lock == File::Lock::Taken};
  bool unchanged = archiveFile.Size() == table.archiveSize;
  for (std::size_t i = 0; unchanged && i < table.records.size(); ++i) {
    const PlacementRecord& r = table.records[i];
    archive::ChunkHeader placement, matrix;
    unchanged = archive::readChunkHeader(archiveFile, PlacementHeaderOffset(r), placement) &&
                SameHeader(placement, r.placementHeader) &&
                archive::readChunkHeader(archiveFile, MatrixHeaderOffset(r), matrix) &&
                SameHeader(matrix, r.matrixHeader) && ReadRecordBytes(archiveFile, r, before[i]) &&
                before[i] == r.opened;
  }
  if (!unchanged) throw EDataError(Format(meshpose_msg::kArchiveChanged, NativeToGbk(path)));

  for (std::size_t i = 0; i < table.records.size(); ++i) {
    const PlacementRecord& r = table.records[i];
    const PlacementValues& v = r.values;
    const std::array<archive::Triple, 3> rows{TripleAt(v, MATRIX_ROW0), TripleAt(v, MATRIX_ROW0 + 3),
                                              TripleAt(v, MATRIX_ROW0 + 6)};
    if (!archive::writePlacement(archiveFile, r.placementPos, TripleAt(v, FIRST_TRIPLE), TripleAt(v, SECOND_TRIPLE)) ||
        !archive::writeMatrix(archiveFile, r.matrixPos, rows)) {
      const int error = errno;
      for (std::size_t j = i + 1; j-- > 0;) RestoreRecordBytes(archiveFile, table.records[j], before[j]);
      archiveFile.Sync();
      throw EWriteError(path, error);
    }
  }
  // From here on every number is written: a failure says so, and what it
  // could not confirm.
  if (!archiveFile.Sync()) throw WrittenButNot(meshpose_msg::kWrittenNotFlushed, path, errno);
  // What the archive holds now is what the next write-back from this open
  // must find.
  try {
    for (PlacementRecord& r : table.records) ReadRecordBytes(archiveFile, r, r.opened);
  } catch (const EReadError& e) {
    throw WrittenButNot(meshpose_msg::kWrittenNotReadBack, path, e.Error());
  }
}

void WriteBackPlacements(PlacementTable& table) {
  if (table.records.empty()) return;
  File file = archive::openArchive(table.archivePath, File::Mode::ReadWrite);
  WriteBackPlacements(file, table);
  if (!file.Close()) throw WrittenButNot(meshpose_msg::kWrittenNotClosed, table.archivePath, errno);
}

// ---- meshtool ----------------------------------------------------------------------

std::string PlacementLine(std::size_t index, const PlacementRecord& record) {
  std::string line = std::to_string(index);
  line += '\t';
  line += record.name;
  line += '\t';
  char text[FLOAT_TEXT_MAX];
  for (std::size_t j = 0; j < PLACEMENT_VALUE_COUNT; ++j) {
    if (j > 0) line += ' ';
    line.append(text, FloatToText(text, record.values[j], '.'));
  }
  return line;
}
