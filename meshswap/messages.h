// The model replacer's messages: the OBJ reader's and the archive rewrite's
// refusals, shared by the code that raises them and the tests that check
// them. Formats for Format; the run-time stand-in's own are in
// platform/exceptions.h.
#pragma once

namespace meshswap_msg {

// The OBJ reader. Each refusal says what is wrong and what to do.
inline constexpr const char* kObjTooManyFaces =
    "Line %d of the OBJ file: more than %d triangles; one mesh holds at most that many (3 vertices each, "
    "numbered in 16 bits): reduce the model and export it again";
inline constexpr const char* kObjTooManyUvs =
    "Line %d of the OBJ file: more than %d texture coordinates; one mesh holds at most that many: reduce the "
    "model or its UV seams and export it again";
// The same limits for a whole file whose objects go into meshes by name.
inline constexpr const char* kObjTooManyFacesInFile =
    "Line %d of the OBJ file: more than %d triangles in the file; that is far beyond what the meshes of an "
    "archive can use: reduce the model and export it again";
inline constexpr const char* kObjTooManyUvsInFile =
    "Line %d of the OBJ file: more than %d texture coordinates in the file; that is far beyond what the meshes "
    "of an archive can use: reduce the model and export it again";
inline constexpr const char* kObjTooManyVertices =
    "Line %d of the OBJ file: more than %d vertices; that is far beyond what one mesh can use: reduce the model "
    "and export it again";
inline constexpr const char* kObjTooManyNormals =
    "Line %d of the OBJ file: more than %d normals; that is far beyond what one mesh can use: reduce the model "
    "and export it again";
inline constexpr const char* kObjTooManySections =
    "Line %d of the OBJ file: more than %d named objects or groups; that is far more than an archive has "
    "meshes: is this the OBJ file that the modelling program wrote?";
inline constexpr const char* kObjLineTooLong =
    "Line %d of the OBJ file is longer than %d bytes; OBJ files have short lines: is this the OBJ file that the "
    "modelling program wrote?";
// The kind of entry (vertex, texture coordinate, normal), its number, and how
// many the file or the lines before hold.
inline constexpr const char* kObjNumberPastEnd =
    "Line %d of the OBJ file: a face names %s %d, but the file has %d: the file is cut short or damaged; export "
    "it again";
inline constexpr const char* kObjNumberBeforeStart =
    "Line %d of the OBJ file: a face names %s %d, but only %d come before that line: the file is damaged; export "
    "it again";
inline constexpr const char* kObjNumberZero =
    "Line %d of the OBJ file: a face names %s 0; the numbers start at 1: the file is damaged; export it again";
// The corner, then what to do: kAdviceNoUvInFile or kAdviceFaceWithoutUv.
inline constexpr const char* kObjCornerWithoutUv =
    "Line %d of the OBJ file: the face corner '%s' has no texture coordinate (vertex//normal): %s";
// A refusal of the run-time library's own (a number, a missing token) with
// the OBJ line it came from, where the window has no room for it; and the
// same followed by what it means and what to do (an advice below).
inline constexpr const char* kObjLine = "Line %d of the OBJ file: %s";
inline constexpr const char* kObjLineAdvised = "Line %d of the OBJ file: %s: %s";

// What a run-time library refusal means on an OBJ line, and what to do.
inline constexpr const char* kAdviceNotText =
    "the line holds control bytes (such as a zero byte), which an OBJ text file has not: if this is the OBJ "
    "file, delete them; if not, choose the .obj file that the modelling program wrote";
inline constexpr const char* kAdviceBlankLine =
    "the line holds only spaces or tabs; delete them (an empty line is fine)";
// The line's kind: "v" or "vn".
inline constexpr const char* kAdviceThreeNumbers = "'%s' takes three numbers, x y z; complete the line or delete it";
inline constexpr const char* kAdviceTwoNumbers =
    "'vt' takes two numbers here, u and v; add the v (0 for a texture of one dimension)";
inline constexpr const char* kAdviceGroupMissing =
    "'s' takes a smoothing group number or 'off'; add one or delete the line";
inline constexpr const char* kAdviceGroupNumber = "'s' takes a whole number or 'off' (in small letters)";
inline constexpr const char* kAdviceTooFewCorners =
    "a face needs at least three corners; delete the line (a face of two corners is an edge)";
inline constexpr const char* kAdviceCornerWithoutVertex =
    "a face corner starts with its vertex number: v/vt or v/vt/vn";
inline constexpr const char* kAdviceNoUvInFile =
    "faces need texture coordinates (v/vt or v/vt/vn); export with UV coordinates on, after unwrapping the mesh "
    "(giving it a UV map) if it has none";
inline constexpr const char* kAdviceFaceWithoutUv =
    "faces need texture coordinates (v/vt or v/vt/vn), and the mesh of this one has none: unwrap it (give it a UV "
    "map) before exporting";
inline constexpr const char* kAdviceCornerNumber = "face corners are whole numbers, v/vt or v/vt/vn (such as 3/7/3)";
inline constexpr const char* kAdviceLineContinued =
    "a '\\' at the end of a line joins it to the next in some programs, but not here: join the two lines into one";
inline constexpr const char* kAdviceNotFinite =
    "the model holds an infinite or undefined number; fix or delete that vertex in the modelling program";
inline constexpr const char* kAdviceDecimalComma = "numbers take '.' as the decimal separator, not ','";
// The number's text.
inline constexpr const char* kAdviceBeyondSingle =
    "'%s' lies beyond single precision (about 3.4E38); scale the model down";
inline constexpr const char* kAdviceNumber =
    "numbers are digits with an optional sign, '.' and exponent (such as -1.5E3)";

// The rewrite: chunk number, header offset and length, then the source
// archive's path.
inline constexpr const char* kOutputIsSource = "The output is the source archive itself: %s";
inline constexpr const char* kOutputIsObj = "The output is the OBJ file itself: %s";
inline constexpr const char* kChunkPastEnd = "Chunk %d at offset %d runs past the end of the archive %s";
inline constexpr const char* kGeometryTooShort =
    "Chunk %d at offset %d: a geometry chunk of length %d is too short for its vertex count (archive %s)";
inline constexpr const char* kVerticesPastChunk =
    "Chunk %d at offset %d: a geometry chunk of length %d cannot hold %d vertices (archive %s)";

// Putting meshes back one by one (a mesh number the archive does not list:
// model_msg). The archive's mesh names, each in quotes, after the refusal.
inline constexpr const char* kSectionNamesNoMesh =
    "Line %d of the OBJ file: '%s' names no mesh of the archive (a modelling program may have renamed it, such "
    "as 'NAME.001' for a copy): give the object the name of the mesh it replaces, one of %s";
inline constexpr const char* kSectionAmbiguous =
    "Line %d of the OBJ file: '%s' names meshes %d and %d of the archive, which share that name: put them back "
    "one at a time with a mesh number";
inline constexpr const char* kMeshNamedTwice =
    "Lines %d and %d of the OBJ file both name mesh %d '%s': join them into one object";
inline constexpr const char* kFaceOutsideSections =
    "Line %d of the OBJ file: a face before or outside any named object or group ('o NAME' or 'g NAME') "
    "belongs to no mesh: put it into the object of the mesh it is part of";
inline constexpr const char* kNoSections =
    "The OBJ file names no object or group ('o NAME' or 'g NAME') to put back by name; export with object "
    "names, or give a mesh number";
// A name that matches no mesh where the cause is known: the line, the name,
// then what the modelling program did and the option to change.
inline constexpr const char* kSectionObjectGroups =
    "Line %d of the OBJ file: '%s' names no mesh of the archive: it is object '%s' and its mesh '%s' joined by '_', "
    "as Blender's OBJ exporter writes an object with \"Object Groups\" on ('g OBJECT_MESH'); export with that "
    "option off, so that each object is written 'o NAME'";
inline constexpr const char* kSectionSplitByGroup =
    "Line %d of the OBJ file: '%s' names no mesh of the archive: it is object '%s' and its group '%s' joined by "
    "'_', as Blender's older OBJ importer names an object with \"Split by Group\" on; import with \"Split by "
    "Object\" alone";
// The line, the name, the archive's count of meshes.
inline constexpr const char* kSectionWholeFile =
    "Line %d of the OBJ file: '%s' names no mesh of the archive, and it is the file's only object while the "
    "archive lists %d meshes: all of them were joined into one (Blender's older OBJ importer does so with Split "
    "\"Off\", naming the object after the file); import with Split \"Split\" (by object), so that each mesh "
    "stays an object of its name";
// The line, the name as its bytes say, the name read back.
inline constexpr const char* kSectionDoubleEncoded =
    "Line %d of the OBJ file: '%s' names no mesh of the archive: its bytes look like a UTF-8 name read as Latin-1 "
    "and written as UTF-8 again (as Wings 3D writes names that are not ASCII), which would be '%s'; give the "
    "object that name in the modelling program";
// The line, the name, the names of the meshes it is the first word of.
inline constexpr const char* kSectionFirstWord =
    "Line %d of the OBJ file: '%s' names no mesh of the archive: it is the first word of %s, as Wings 3D and mm3d "
    "read a name only up to its first space (mm3d also puts the groups whose names begin with the same word into "
    "one); give the object the mesh's whole name in the modelling program";
// A file without names whose first line says that Open3D wrote it.
inline constexpr const char* kNoSectionsOpen3D =
    "The OBJ file names no object or group ('o NAME' or 'g NAME') to put back by name: Open3D, which its first "
    "line names, reads all the objects of a file into one mesh and writes it without names, so its meshes cannot "
    "be told apart; put a mesh back with a mesh number, from a file that holds that mesh alone";
// --mesh N with a file of several objects: their count and names, N.
inline constexpr const char* kSeveralObjects =
    "The OBJ file holds %d objects (%s), and mesh %d takes one model: put each back into the mesh of its name "
    "with --by-name, or export only the object of that mesh";
// The section's name and line, its count and the limit.
inline constexpr const char* kSectionTooManyFaces =
    "'%s' (line %d of the OBJ file): %d triangles; one mesh holds at most %d (3 vertices each, numbered in 16 "
    "bits): reduce it and export it again";
inline constexpr const char* kSectionTooManyUvs =
    "'%s' (line %d of the OBJ file): %d texture coordinates; one mesh holds at most %d: reduce it or its UV "
    "seams and export it again";

}  // namespace meshswap_msg
