// Putting meshes back one by one: the whole OBJ model into one chosen mesh,
// or each object of the OBJ file into the mesh of its name, while every other
// chunk of the archive, every other mesh's geometry included, is copied byte
// for byte. Meshes are numbered and named as meshpull's scan lists them.
//
// By name: the OBJ file's sections (ObjSection: its "o" lines, or its "g"
// lines when it names no object) are matched to the meshes. A section's name
// matches a mesh when it equals the mesh's name as the export writes it
// (ObjMeshName: line breaks as '_'), in GBK bytes or in its UTF-8 form, so a
// file written with or without UTF-8 names, or saved again by a modelling
// program in UTF-8, matches. Nothing is guessed: a name that matches no mesh,
// a name shared by two meshes, a mesh named by two sections and a face
// outside every section are refused; a name that matches no mesh says what
// the modelling program did where the name shows it (Blender's object
// groups, its older importer's split by group or into one object, a name
// encoded twice or cut at its first space, a file of Open3D, which writes
// no names). Each matched mesh is rebuilt from its own section's
// faces, with only the texture coordinates they use; a section that holds
// the mesh's triangles as a modelling program's round trip leaves them
// (CompareMeshes: the same triangles in any order and from any corner, up
// to the program's noise) leaves its mesh byte for byte, so that only
// meshes that were edited change. A rebuilt mesh is told with what
// differs, and keeps the archive's positions and normals on the triangles
// that stand as before, and their smoothing groups when the file's say
// nothing (KeptFace). The normals of a file whose first line says that
// Wings 3D wrote it are not compared: Wings writes normals it computes, not
// those it read. With a mesh number, a file that names several objects is
// refused: they would all go into one mesh.
//
// `correct` undoes the export's correction: each rebuilt mesh's offset is
// taken from its positions in single precision, so that a mesh exported
// with the correction comes back where it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meshswap/obj_reader.h"

struct MeshSwapRequest {
  bool byName = false;         // else the whole model into mesh meshNumber
  std::int32_t meshNumber = 0;
  bool correct = false;
  bool dryRun = false;  // decide and report, write nothing
};

struct SwappedMesh {
  std::int32_t mesh = 0;  // its number in meshpull's list
  std::string name;       // GBK, as the archive holds it
  std::int32_t line = 0;  // the section's "o"/"g" line; 0 for the whole file
  std::int32_t faces = 0, uvs = 0;
  bool unchanged = false;  // its section held its triangles as they were: copied
  std::string changes;     // why it is rebuilt, by name (DescribeChanges); empty by number
};

struct MeshSwapReport {
  std::int32_t geometryChunks = 0;
  std::size_t meshCount = 0;        // meshes the archive lists
  std::vector<SwappedMesh> meshes;  // in the archive's order
  // By name: false when the file's normals said nothing about the archive's
  // and were not compared (a file of Wings 3D, which writes its own).
  bool normalsCompared = true;
};

// The new archive at outputPath: the source at sourcePath with meshes rebuilt
// from the OBJ file at objPath. The checks, the temporary file and the
// failures are those of RunSwap; besides them it refuses (EDataError),
// before anything is written: a mesh number the archive does not list, and
// the refusals of matching by name above, each naming the archive's meshes
// or the line of the OBJ file; a section beyond the limits of one mesh.
MeshSwapReport RunMeshSwap(const std::string& sourcePath, const std::string& objPath, const std::string& outputPath,
                           ObjTables& tables, const MeshSwapRequest& request);
