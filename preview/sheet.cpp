/*
 * Lays meshes out on a near-square grid and draws them into one picture. ContactSheet sizes the
 * grid with SheetColumns and SheetSizeOf, then loads each mesh if needed, renders it into a reused
 * picture, copies that in with Blit and stamps its index on top. Fill clips to the picture but
 * Blit does not, so cell positions must agree with the size computed beforehand.
 */
#include "preview/sheet.h"

#include <algorithm>
#include <string>

namespace preview {

namespace {

// The digits, DIGIT_HEIGHT rows of DIGIT_WIDTH dots each, the leftmost dot
// in the highest bit.
constexpr unsigned char DIGITS[10][DIGIT_HEIGHT] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr render::Colour NUMBER_COLOUR{250, 250, 250};
constexpr render::Colour NUMBER_BOX_COLOUR{0, 0, 0};

// A box at x = -2 with width 5 fills columns 0 to 2; one wholly outside leaves the loops empty.
void Fill(render::Picture& picture, int x, int y, int width, int height, render::Colour colour) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(picture.width, x + width), y1 = std::min(picture.height, y + height);
  for (int row = y0; row < y1; ++row) {
    std::uint8_t* p = picture.rgb.data() + (static_cast<std::size_t>(row) * picture.width + x0) * 3;
    for (int col = x0; col < x1; ++col, p += 3) {
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

void Blit(render::Picture& sheet, const render::Picture& cell, int x, int y) {
  for (int row = 0; row < cell.height; ++row) {
    const std::uint8_t* from = cell.rgb.data() + static_cast<std::size_t>(row) * cell.width * 3;
    std::uint8_t* to = sheet.rgb.data() + (static_cast<std::size_t>(y + row) * sheet.width + x) * 3;
    std::copy(from, from + static_cast<std::size_t>(cell.width) * 3, to);
  }
}

}  // namespace

// Counting up in integers keeps perfect squares exact: 9 gives 3, 10 gives 4. No cells still give
// 1, so dividing by the result is valid.
int SheetColumns(std::size_t count) {
  int columns = 1;
  while (static_cast<std::size_t>(columns) * static_cast<std::size_t>(columns) < count) ++columns;
  return columns;
}

SheetSize SheetSizeOf(std::size_t count, int cellWidth, int cellHeight) {
  const std::size_t columns = static_cast<std::size_t>(SheetColumns(count));
  // Rounds up so a part-filled last row counts: 5 cells in 3 columns need 2 rows.
  const std::size_t rows = count == 0 ? 1 : (count + columns - 1) / columns;
  // Each cell brings the grid line on its left and the final 1 closes the right side: 3 columns of
  // 64 make 196.
  const std::size_t width = columns * (static_cast<std::size_t>(cellWidth) + 1) + 1;
  const std::size_t height = rows * (static_cast<std::size_t>(cellHeight) + 1) + 1;
  // Far beyond any picture a caller may take: saturates instead of wrapping.
  constexpr std::size_t HUGE_SIDE = 1u << 30;
  return SheetSize{static_cast<int>(std::min(width, HUGE_SIDE)), static_cast<int>(std::min(height, HUGE_SIDE))};
}

render::Picture ContactSheet(render::Renderer& renderer, std::vector<PreviewMesh>& meshes, const MeshLoader& loader,
                             const render::Camera& view, const render::Options& cell,
                             std::vector<render::Stats>& stats) {
  const SheetSize size = SheetSizeOf(meshes.size(), cell.width, cell.height);
  const int columns = SheetColumns(meshes.size());
  render::Picture sheet;
  sheet.width = size.width;
  sheet.height = size.height;
  sheet.rgb.assign(static_cast<std::size_t>(size.width) * size.height * 3, 0);
  Fill(sheet, 0, 0, size.width, size.height, SHEET_GRID_COLOUR);
  stats.assign(meshes.size(), render::Stats{});
  render::Picture picture;
  // One pixel per dot for each full 64 pixels of the shorter side: a 200 x 130 cell gives 2.
  const int scale = std::max(1, std::min(cell.width, cell.height) / 64);
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    PreviewMesh& mesh = meshes[i];
    if (!mesh.loaded && loader) loader(i, mesh);
    // Set even when there is no loader, so a later pass does not try this mesh again.
    mesh.loaded = true;
    render::Scene scene;
    // With a problem the scene stays empty, but Draw must still run: it resets the reused picture
    // to the background, which would otherwise show the previous mesh.
    if (mesh.problem.empty()) scene.items.push_back(render::Item{&mesh.mesh, {}, false});
    const render::Camera camera = render::FrameCamera(view, render::SceneBounds(scene), cell.width, cell.height);
    stats[i] = renderer.Draw(scene, camera, cell, picture);
    const int x = 1 + static_cast<int>(i % static_cast<std::size_t>(columns)) * (cell.width + 1);
    const int y = 1 + static_cast<int>(i / static_cast<std::size_t>(columns)) * (cell.height + 1);
    Blit(sheet, picture, x, y);
    // Comes after Blit, which would overwrite it. The box reaches one dot further out, leaving one
    // dot of the cell visible beside it.
    DrawNumber(sheet, x + 2 * scale, y + 2 * scale, i, scale);
  }
  return sheet;
}

void DrawNumber(render::Picture& picture, int x, int y, std::size_t number, int scale) {
  const std::string digits = std::to_string(number);
  const int count = static_cast<int>(digits.size());
  // Two digits take 9 dots across: 3 for each, one between them and one at either end.
  Fill(picture, x - scale, y - scale, (count * (DIGIT_WIDTH + 1) + 1) * scale, (DIGIT_HEIGHT + 2) * scale,
       NUMBER_BOX_COLOUR);
  for (int d = 0; d < count; ++d) {
    // A row value of 5 is binary 101 and lights the outer two dots.
    const unsigned char* glyph = DIGITS[digits[static_cast<std::size_t>(d)] - '0'];
    for (int row = 0; row < DIGIT_HEIGHT; ++row)
      for (int col = 0; col < DIGIT_WIDTH; ++col)
        if ((glyph[row] >> (DIGIT_WIDTH - 1 - col)) & 1)
          Fill(picture, x + (d * (DIGIT_WIDTH + 1) + col) * scale, y + row * scale, scale, scale, NUMBER_COLOUR);
  }
}

}  // namespace preview
