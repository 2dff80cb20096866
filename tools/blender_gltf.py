# Run by tools/blender_gltf.sh inside Blender (blender -b -P ... -- OUT_DIR
# IN.glb EDITED_OBJECT ...): for each .glb, imports it into an empty scene
# with the glTF importer's defaults and exports it again with the
# exporter's defaults, once as it is and once after each of these edits:
#   vertex-moved    one vertex of EDITED_OBJECT moved 0.5 up
#   object-moved    EDITED_OBJECT moved by (1, 0, -2) in Blender's axes
#   edited          both of them: the vertex and the object
#   duplicated      EDITED_OBJECT copied (Blender names the copy NAME.001)
#   renamed         EDITED_OBJECT renamed to NAME-renamed
# and writes OUT_DIR/NAME-EDIT.glb.
import os
import sys

import bpy
import numpy

# Blender 3.4's glTF add-on still names numpy.bool, which numpy 1.24 (Debian
# 12's) no longer has; it meant the builtin.
if "bool" not in numpy.__dict__:
    numpy.bool = bool

args = sys.argv[sys.argv.index("--") + 1:]
out_dir = args[0]
pairs = list(zip(args[1::2], args[2::2]))


def load(path):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.import_scene.gltf(filepath=path)


def save(path):
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB")
    print("wrote", path)


def move_vertex(obj):
    obj.data.vertices[0].co.z += 0.5


def move_object(obj):
    obj.location.x += 1.0
    obj.location.z -= 2.0


def duplicate(obj):
    copy = obj.copy()
    copy.data = obj.data.copy()
    bpy.context.scene.collection.objects.link(copy)


def rename(obj):
    obj.name = obj.name + "-renamed"


edits = {
    "untouched": [],
    "vertex-moved": [move_vertex],
    "object-moved": [move_object],
    "edited": [move_vertex, move_object],
    "duplicated": [duplicate],
    "renamed": [rename],
}

for path, edited in pairs:
    base = os.path.splitext(os.path.basename(path))[0]
    for edit, steps in edits.items():
        load(path)
        obj = bpy.data.objects[edited]
        for step in steps:
            step(obj)
        save(os.path.join(out_dir, base + "-" + edit + ".glb"))
