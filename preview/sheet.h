// A contact sheet: every mesh of an archive drawn alone in a cell of its
// own, each framed on itself and numbered in its top-left corner (its index
// in the mesh list, from 0), for `meshtool render --sheet`. The numbers are
// drawn in digits of our own, so the sheet needs no font; the names are
// Chinese and are for the caller to print beside it.
#pragma once

#include <cstddef>
#include <vector>

#include "preview/archive_meshes.h"
#include "render/render.h"

namespace preview {

// How many cells a row of a sheet of `count` cells holds, so that the sheet
// is about as many cells wide as high: the square root rounded up (1 for one
// cell, 2 for 2 to 4, 3 for 5 to 9, ...).
int SheetColumns(std::size_t count);

// The size of a sheet of `count` cells of cellWidth x cellHeight (one cell
// for none), saturating far beyond any picture's size.
struct SheetSize {
  int width = 0, height = 0;
};
SheetSize SheetSizeOf(std::size_t count, int cellWidth, int cellHeight);

// The sheet's picture: cells of cell.width x cell.height, SheetColumns per
// row, 1 pixel of SHEET_GRID_COLOUR between them and around them; a cell
// without a mesh (the rest of the last row) stays that colour. Each mesh is
// loaded through loader (once), drawn with view's angles and projection and
// cell's options; stats[i] says what mesh i's drawing did (nothing drawn
// for a mesh with a problem). The caller checks the sheet's size first
// (SheetSizeOf): it may be larger than any one picture the renderer draws.
render::Picture ContactSheet(render::Renderer& renderer, std::vector<PreviewMesh>& meshes, const MeshLoader& loader,
                             const render::Camera& view, const render::Options& cell, std::vector<render::Stats>& stats);

inline constexpr render::Colour SHEET_GRID_COLOUR{90, 94, 102};

// Draws number in decimal with its top-left corner at (x, y): digits of
// DIGIT_WIDTH x DIGIT_HEIGHT dots, each dot scale x scale pixels, one dot
// apart, light on a dark box one dot wider all round. What falls outside
// the picture is left out.
inline constexpr int DIGIT_WIDTH = 3, DIGIT_HEIGHT = 5;
void DrawNumber(render::Picture& picture, int x, int y, std::size_t number, int scale);

}  // namespace preview
