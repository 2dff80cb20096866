// The glTF export's and reader's messages, shared by the code that raises
// them and the tests that check them. Formats for Format.
#pragma once

namespace gltf_msg {

// Reading. The first %s is always the file's name as given.
inline constexpr const char* kTooLarge = "%s: %d bytes; a glTF file here holds at most %d";
inline constexpr const char* kNotGltf = "%s is no glTF file (neither a .glb nor a .gltf JSON text)";
inline constexpr const char* kBadGlb = "%s: the binary glTF container is damaged: %s";
inline constexpr const char* kBadJson = "%s: the glTF JSON cannot be read: %s";
// This format adds nothing but the file's name, so the second argument has to say by itself which
// field is wrong and how.
inline constexpr const char* kBadField = "%s: %s";
inline constexpr const char* kVersion = "%s: glTF version '%s'; only 2.x is read";
inline constexpr const char* kExtensionRequired =
    "%s needs the glTF extension '%s', which is not read here: export without it (no Draco or other compression)";
// Takes the file's name, the buffer's number and the URI as text, in that order.
inline constexpr const char* kBufferUri =
    "%s: buffer %d names '%s'; only a data URI or a file beside the .gltf is read";
inline constexpr const char* kTooManyElements =
    "%s: more than %d vertices and indices in all; that is far beyond what the meshes of an archive can use";

// Exporting: the mesh number and name (GBK).
inline constexpr const char* kNotFinite =
    "mesh %d '%s' has coordinates that are not finite numbers (NaN or infinite), which glTF cannot hold";
inline constexpr const char* kFaceIndex =
    "mesh %d '%s': face %d names a vertex or texture coordinate that the mesh does not have, which glTF cannot hold";
inline constexpr const char* kUnknownFormat = "unknown format '%s': obj, gltf or glb";

// Putting meshes back; node names as the file has them (in GBK here).
inline constexpr const char* kOutputIsModel = "The output is the glTF file itself: %s";
// Checked apart from the glTF file itself, because a .gltf keeps its geometry in a second file
// that the output could overwrite just as well.
inline constexpr const char* kOutputIsBin = "The output is the glTF file's .bin itself: %s";
// Raised when neither the node's full name nor its name without a ".NNN" suffix is a mesh name.
// The second argument is the quoted list from MeshNameList, or its note that the archive lists
// none.
inline constexpr const char* kNodeNamesNoMesh =
    "Node '%s' of the glTF file names no mesh of the archive (a modelling program may have renamed it): give the "
    "object the name of the mesh it replaces, one of %s";
// Only the first two mesh numbers are given, even when more meshes share the name.
inline constexpr const char* kNodeAmbiguous =
    "Node '%s' of the glTF file names meshes %d and %d of the archive, which share that name: put them back one at "
    "a time with --mesh N";
// The node met first in the scene comes first, then the one that clashes with it, then the number
// and name of the mesh.
inline constexpr const char* kMeshNamedTwice =
    "Nodes '%s' and '%s' of the glTF file both name mesh %d '%s': join them into one object, or rename or delete "
    "the copy";
// Thrown as it stands, without Format, so it must not take arguments.
inline constexpr const char* kNoMeshNodes = "The glTF file holds no object with a mesh";
// The count, the names, the mesh number.
inline constexpr const char* kSeveralMeshNodes =
    "The glTF file holds %d objects with meshes (%s), and mesh %d takes one model: put each back into the mesh of "
    "its name with --by-name, or export only the object of that mesh";
// The node, the primitive's number, its mode.
inline constexpr const char* kNotTriangles =
    "Node '%s': primitive %d of its mesh draws %s, not triangles; an archive mesh holds only triangles: "
    "triangulate it before exporting";
// Also raised for a node whose matrix does more than move.
inline constexpr const char* kTransformed =
    "Node '%s' is rotated or scaled (by itself or a parent): apply its rotation and scale to the mesh in the "
    "modelling program (in Blender: Object > Apply > Rotation & Scale), so that only its translation is left";
// One text serves three checks: vertex positions, texture coordinates, and the translation summed
// over the parents.
inline constexpr const char* kNodeNotFinite =
    "Node '%s': its mesh or translation holds a number that is not finite (NaN or infinite)";
// The node, the count, the limit.
inline constexpr const char* kNodeTooManyFaces =
    "Node '%s': %d triangles; one mesh holds at most %d (3 vertices each, numbered in 16 bits): reduce it and "
    "export it again";
// The count is of distinct (u, w) pairs after merging, not of vertices: two vertices with the same
// pair count once.
inline constexpr const char* kNodeTooManyUvs =
    "Node '%s': %d texture coordinates; one mesh holds at most %d: reduce it or its UV seams and export it again";
// The node, the mesh number and name.
inline constexpr const char* kNoPlacement =
    "Node '%s' moves mesh %d '%s', which has no length-66 placement chunk before its geometry to take the move: "
    "put it back without --placements, or leave it where it was";

// The summary of a swap.
inline constexpr const char* kMeshRebuilt =
    "mesh %d '%s': %d triangles, %d texture coordinates, from node '%s' of the glTF file (%d of them as they were)";
// Must take the same arguments in the same order as kDryUnchanged, because GltfSwapLines picks one
// of the two for a single Format call.
inline constexpr const char* kMeshUnchanged = "mesh %d '%s': unchanged in the glTF file (node '%s'), copied as it was";
// The node's name stands before the counts here, but after them in kMeshRebuilt, and there is no
// count of kept triangles; the two formats cannot be exchanged without reordering the arguments.
inline constexpr const char* kDryRebuilt =
    "mesh %d '%s': would be rebuilt from node '%s' of the glTF file, %d triangles, %d texture coordinates";
inline constexpr const char* kDryUnchanged =
    "mesh %d '%s': unchanged in the glTF file (node '%s'), would be copied as it was";
// kMoved, kMovedNearly and kDryMoved share one Format call, so all three take just the mesh number
// and name.
inline constexpr const char* kMoved = "mesh %d '%s': placed at its node's translation";
// Chosen when, on at least one axis, BaseFor found no value whose sum has exactly the bits of the
// target.
inline constexpr const char* kMovedNearly =
    "mesh %d '%s': placed as near its node's translation as single precision allows (not exactly there)";
inline constexpr const char* kDryMoved = "mesh %d '%s': would be placed at its node's translation";
inline constexpr const char* kMeshesCopied = "%d of %d mesh(es) copied byte for byte";
inline constexpr const char* kDryCopied = "dry run, nothing written: %d of %d mesh(es) would be copied byte for byte";

}  // namespace gltf_msg
