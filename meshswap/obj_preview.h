// The OBJ model as the replace writes it into the first mesh, for the
// preview: every triangle of the tables with three corners of its own, each
// with the normal the body gets for it.
#pragma once

#include "meshswap/obj_reader.h"
#include "render/render.h"

// Positions and normals in tool axis order (the tables keep stored order).
render::Mesh PreviewOfModel(const ObjTables& tables);
