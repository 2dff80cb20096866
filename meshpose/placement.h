// The placement editor's logic: the placement table, the scan that fills it,
// the box texts of a record, the commit of edited texts into a record and the
// in-place write-back. No window code: TForm1's handlers are thin calls into
// these operations, and meshtool's `placements` and `place` use them too.
//
// Each mesh contributes fifteen numbers, in display order (`values`):
//
//   index  box      chunk body offset             grid
//   0 1 2  Edit1-3  placement 26, 34, 30          row 1  X Y Z
//   3 4 5  Edit4-6  placement 38, 46, 42          row 2  X Y Z
//   6 7 8  Edit7-9  matrix     8, 16, 12          row 3  X Y Z  (矩阵)
//   9..11  Edit10-12 matrix   24, 32, 28          row 4
//   12..14 Edit13-15 matrix   40, 48, 44          row 5
//
// A triple stored (a, b, c) shows as X = a, Y = c, Z = b; the matrix rows keep
// their stored order and the 4 bytes after each row (matrix body offsets 20,
// 36, 52) are never read or written. Numbers travel between archive and
// `values` as raw 32-bit patterns, so a record that is never edited is
// written back byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/chunk_stream.h"

inline constexpr std::size_t PLACEMENT_VALUE_COUNT = 15;
// Capacity of a name as the placement editor reads it.
inline constexpr std::size_t MESHPOSE_NAME_CAPACITY = 28;

using PlacementValues = std::array<float, PLACEMENT_VALUE_COUNT>;
using PlacementTexts = std::array<std::string, PLACEMENT_VALUE_COUNT>;

// The bytes of one record that the write-back overwrites: the two placement
// triples and the three matrix rows (without the 4 bytes after each row).
struct PlacementBytes {
  static constexpr std::size_t PLACEMENT_SIZE = 24, ROW_SIZE = 12;
  unsigned char placement[PLACEMENT_SIZE] = {};
  unsigned char rows[3][ROW_SIZE] = {};

  bool operator==(const PlacementBytes&) const = default;
};

struct PlacementRecord {
  std::int64_t placementPos = 0;  // placement chunk's bodyOffset + 26: the first of six numbers
  std::int64_t matrixPos = 0;     // matrix chunk's bodyOffset + 8: the first matrix number
  PlacementValues values{};       // display order, see the table above
  std::string name;               // GBK bytes as the archive holds them

  // The headers of the two chunks as the scan found them, so the write-back
  // can tell whether the archive still holds them.
  archive::ChunkHeader placementHeader;
  archive::ChunkHeader matrixHeader;
  // The bytes that the write-back will overwrite, as the open read them: the
  // write-back goes ahead only while the archive still holds them.
  PlacementBytes opened;
};

struct PlacementTable {
  std::vector<PlacementRecord> records;  // the valid records; record k is list item k
  std::string archivePath;               // native path of the archive they came from
  std::int64_t archiveSize = 0;          // its size when it was scanned
};

// The scan's working state: records published so far, the record the
// current sequence fills, and the state (0 awaiting a placement, 1 awaiting a
// matrix, 2 awaiting a name).
struct PlacementScan {
  std::vector<PlacementRecord> records;
  PlacementRecord pending;
  int scanState = 0;
};

// The classifier, for one chunk:
//   state 0  placement, length 66      placementPos, values 0-5      -> 1
//   state 1  type 10000, any subtype,  matrixPos, values 6-14        -> 2
//            body of 52 bytes or more
//   state 2  type 8, any subtype       name (at most 28 bytes up to
//                                      the first zero); published    -> 0
//   any      anything else             nothing
// A type-10000 chunk shorter than 52 bytes is passed over: its rows would not
// lie inside it, and the write-back must never write outside a chunk.
void ScanChunk(File& file, const archive::ChunkVisit& visit, PlacementScan& scan);

// Walks the whole archive from state 0 and returns the scan. A sequence
// still unfinished at the end of the stream is not published. The table
// grows with the archive (no limit on the number of meshes).
PlacementScan ScanPlacements(File& file);

// The open: empties `table` first, then opens the archive (for reading and
// writing unless `mode` says Read), scans it and fills the table with its
// records, its path and its size. Throws EFOpenError "Cannot open file %s"
// when the archive cannot be opened in that mode; the table is empty then.
void OpenPlacementArchive(const std::string& nativePath, PlacementTable& table,
                          File::Mode mode = File::Mode::ReadWrite);

// The fifteen box texts of a record: the Float text of each value, in
// display order, with the given decimal separator ("0" for both zeros,
// "INF", "-INF", "NAN").
PlacementTexts RecordTexts(const PlacementRecord& record, char decimalSeparator);

// Converts the fifteen texts one by one (StrToFloat with the given decimal
// separator), rounds each to single precision (to nearest) and stores it in
// record.values at once. A negative zero is stored as positive zero. The
// first text that does not convert, or that converts to a number beyond the
// single-precision range, throws EConvertError "'%s' is not a valid floating
// point value" with that text: the values before it hold their new numbers,
// it and the ones after it keep their old ones.
// With `shown` (the texts the boxes were filled with), a text equal to its
// shown one is not converted: its value keeps the bits read from the archive,
// so a NaN with its payload, an infinity or a negative zero that the user did
// not touch goes back unchanged, and a "NAN" on show never blocks the commit.
void CommitEdits(const PlacementTexts& texts, char decimalSeparator, PlacementRecord& record,
                 const PlacementTexts* shown = nullptr);

// The write-back: writes every record of the table into the archive at
// table.archivePath, in place, at the positions the open recorded (values
// 0, 2, 1, 3, 5, 4 at placementPos; the three matrix rows at matrixPos,
// stepping over the 4 bytes after each), then flushes the file to the disk.
// Nothing is written and nothing is opened when the table has no records.
// It holds the archive's write-back lock (File::TryLock) from its check to
// its flush, so that two write-backs never interleave; when another one
// holds it, it writes nothing and throws EDataError
// (meshpose_msg::kArchiveBusy) at once. Before writing anything it checks
// that the archive still has the size, at every recorded position the chunk
// headers, and every byte it is about to overwrite as the open read them
// (PlacementRecord::opened); when not, someone has changed the archive since
// the open (another write-back, say) and writing every record from this
// open would undo that change: it writes nothing and throws EDataError
// (meshpose_msg::kArchiveChanged: open the archive again). Throws EFOpenError
// when the archive cannot be opened for reading and writing, and EFileError
// "Cannot write file %s (reason)" when a write fails. A write that fails
// part-way puts back the bytes of the records written before it (as far as
// the disk lets it), so the archive is left as it was. Once every number is
// written, a flush, read-back or close that fails throws EFileError saying
// that the numbers were written and what could not be confirmed
// (meshpose_msg::kWrittenNotFlushed, kWrittenNotReadBack,
// kWrittenNotClosed, with the system's reason). Returning
// means every byte is on the disk, and the records' `opened` bytes are what
// it wrote, so that the next write-back from the same open goes ahead.
void WriteBackPlacements(PlacementTable& table);
// The same into an archive the caller opened; archiveFile must be the file at
// table.archivePath (its path names it in the messages).
void WriteBackPlacements(File& archiveFile, PlacementTable& table);

// ---- meshtool ----------------------------------------------------------------

// One line of `meshtool placements`: INDEX, tab, NAME (GBK), tab, the fifteen
// values as Float text with '.', in display order, separated by blanks.
std::string PlacementLine(std::size_t index, const PlacementRecord& record);
