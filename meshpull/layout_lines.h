// The geometry inspector: how one mesh's geometry body is laid out, as the
// memo lines that the window shows when a mesh of the list is clicked.
//
// Blocks are sized by the inspector's own rule, not by the export's probes:
// vertices 12V, faces 13F, texture coordinates 8U, TMAP payload 6F bytes and
// normals 36F bytes. For a body with V other than 3F it therefore shows other
// TMAP and NORM sizes than the export uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/mesh_list.h"
#include "platform/file.h"

// The memo lines (GBK) for the geometry body at geometryOffset:
//   "块大小=" hex(L) "(" L ")"    the chunk's length L, then " "
//   "顶点块？" V,   "块大小=" hex(12V) "(" 12V ")",  " "
//   "面块 " F,      "块大小=" hex(13F) "(" 13F ")",  " "
//   "贴图坐标块 " U, "块大小=" hex(8U) "(" 8U ")",   " "
//   when the next tag is "TMAP": "TMAP（这是啥？）", "TMAP块大小=" hex(6F) "(" 6F ")", " ",
//     and the tag 6F bytes after its u16 code is the next one
//   when that tag is "NORM": "NORM（法线向量？） ", "NORM块大小=" hex(36F) "(" 36F ")"
// Hex text is upper case with at least one digit. A tag that is neither ends
// the lines where it stands. Counts are unsigned and sizes are not cut to
// 32 bits.
//
// Nothing is read outside the chunk (its length, clipped to the file): when a
// count or tag would lie past its end, the lines read so far are followed by
// the one line "数据块超出了块的末尾" (the data block runs past the end of the
// chunk). A chunk whose length field cannot be read gives that line alone.
std::vector<std::string> InspectGeometry(File& file, std::int64_t geometryOffset);

// Opens the archive at archivePath and inspects the mesh's geometry.
// Throws EFOpenError "Cannot open file %s" when the archive cannot be opened.
std::vector<std::string> InspectMesh(const std::string& archivePath, const MeshEntry& mesh);
