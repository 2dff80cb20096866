// The exporter's chunk listing: one line per chunk, as the memo shows it and
// `meshtool chunks` prints it; and the mesh table's rows for `meshtool
// meshes`. Like every line the programs make, they are GBK; meshtool turns
// them into UTF-8 as it prints them.
#pragma once

#include <cstddef>
#include <string>

#include "archive/chunk_stream.h"

// "块" + number + "\t地址 " + offset + "\t" + type + "\t" + subtype +
// "\t跳转\t" + length, the hexadecimal fields with at least 4 digits (GBK).
std::string ChunkListingLine(const archive::ChunkVisit& visit);

struct MeshEntry;

// One row of the mesh table as `meshtool meshes` prints it (GBK):
// index (from 0) "\t" name "\t" X "\t" Y "\t" Z "\t" geometryOffset, the
// offset's X, Y, Z in Float text with '.' whatever the locale, the geometry
// offset in decimal.
std::string MeshTableLine(std::size_t index, const MeshEntry& mesh);
