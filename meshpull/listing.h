// The exporter's chunk listing: one line per chunk, as the memo shows it and
// `meshtool chunks` prints it.
#pragma once

#include <string>

#include "archive/chunk_stream.h"

// "块" + number + "\t地址 " + offset + "\t" + type + "\t" + subtype +
// "\t跳转\t" + length, the hexadecimal fields with at least 4 digits (GBK).
std::string ChunkListingLine(const archive::ChunkVisit& visit);
