# Makes the OBJ files under tests/data/obj/blender_round_trip/: a modelling
# program in the loop of the mesh-by-mesh round trip. Run by
# tools/blender_round_trip.sh, which exports the archives first:
#
#   blender -b --factory-startup -P tools/blender_round_trip.py -- OUT_FOLDER NAME.obj OBJECT ...
#   blender -b --factory-startup -P tools/blender_round_trip.py -- --measure OUT_FOLDER NAME.obj ...
#
# With --measure, each NAME.obj is imported with every IMPORT_SETS entry and,
# untouched, exported with every entry of OPTION_SETS and MEASURE_SETS as
# OUT_FOLDER/NAME--IMPORT--SET.obj, for tools/blender_round_trip.sh measure to
# put back and count.
#
# For each NAME.obj (written by `meshtool export --objects --utf8-names`) and
# the OBJECT to edit: import it with the OBJ importer, move the first vertex
# of that object by +0.5 along X, and export the scene with each option set
# below as OUT_FOLDER/NAME-SET.obj. Material files are not kept: the swap
# reads none.
import os
import sys

import bpy

# (set name, operator, options): the exporters' common option sets. Forward
# and up axes stay as they are.
OPTION_SETS = [
    ("default", "wm.obj_export", {}),
    ("triangulated", "wm.obj_export", {"export_triangulated_mesh": True}),
    ("no-normals", "wm.obj_export", {"export_normals": False}),
    ("object-groups", "wm.obj_export", {"export_object_groups": True}),
    ("legacy-default", "export_scene.obj", {}),
    ("legacy-triangulated", "export_scene.obj", {"use_triangles": True}),
    ("legacy-groups", "export_scene.obj", {"use_blen_objects": False, "group_by_object": True}),
    ("legacy-smooth-bitflags", "export_scene.obj", {"use_smooth_groups": True, "use_smooth_groups_bitflags": True}),
]


# More export option sets for the measurement (--measure): every option a
# modder may turn on that keeps the geometry.
MEASURE_SETS = [
    ("smooth-groups", "wm.obj_export", {"export_smooth_groups": True}),
    ("smooth-bitflags", "wm.obj_export", {"export_smooth_groups": True, "smooth_group_bitflags": True}),
    ("material-groups", "wm.obj_export", {"export_material_groups": True}),
    ("no-materials", "wm.obj_export", {"export_materials": False}),
    ("legacy-smooth-groups", "export_scene.obj", {"use_smooth_groups": True}),
    ("legacy-vertex-order", "export_scene.obj", {"keep_vertex_order": True}),
    ("legacy-no-normals", "export_scene.obj", {"use_normals": False}),
    ("legacy-no-edges", "export_scene.obj", {"use_edges": False}),
]

# (set name, operator, options) of the importers.
IMPORT_SETS = [
    ("import", "wm.obj_import", {}),
    ("import-validate", "wm.obj_import", {"validate_meshes": True}),
    ("legacy-import", "import_scene.obj", {}),
    ("legacy-import-no-smooth", "import_scene.obj", {"use_smooth_groups": False}),
    ("legacy-import-split-groups", "import_scene.obj", {"use_split_groups": True}),
    ("legacy-import-split-off", "import_scene.obj", {"split_mode": "OFF"}),
]


def measure(out_folder, sources):
    for source in sources:
        stem = os.path.splitext(os.path.basename(source))[0]
        for import_name, import_op, import_options in IMPORT_SETS:
            bpy.ops.wm.read_factory_settings(use_empty=True)
            run_operator(import_op, filepath=source, **import_options)
            for set_name, operator, options in OPTION_SETS + MEASURE_SETS:
                path = os.path.join(out_folder, "%s--%s--%s.obj" % (stem, import_name, set_name))
                run_operator(operator, filepath=path, **options)
                mtl = os.path.splitext(path)[0] + ".mtl"
                if os.path.exists(mtl):
                    os.remove(mtl)
                print("wrote", path)


def run_operator(name, **options):
    module, operator = name.split(".")
    return getattr(getattr(bpy.ops, module), operator)(**options)


def main():
    args = sys.argv[sys.argv.index("--") + 1:]
    if args[0] == "--measure":
        measure(args[1], args[2:])
        return
    out_folder, pairs = args[0], args[1:]
    for source, edited in zip(pairs[0::2], pairs[1::2]):
        bpy.ops.wm.read_factory_settings(use_empty=True)
        bpy.ops.wm.obj_import(filepath=source)
        mesh = bpy.data.objects[edited].data
        mesh.vertices[0].co.x += 0.5
        mesh.update()
        stem = os.path.splitext(os.path.basename(source))[0]
        for set_name, operator, options in OPTION_SETS:
            path = os.path.join(out_folder, "%s-%s.obj" % (stem, set_name))
            run_operator(operator, filepath=path, **options)
            mtl = os.path.splitext(path)[0] + ".mtl"
            if os.path.exists(mtl):
                os.remove(mtl)
            print("wrote", path)


main()
