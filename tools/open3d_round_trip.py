# Open3D's read_triangle_mesh and write_triangle_mesh, for
# tools/programs_round_trip.sh:
#   python3 open3d_round_trip.py IN.obj OUT.obj SET [EDIT]
# SET: options joined by '+': post (enable_post_processing on reading),
# no-normals, no-uvs (write_vertex_normals, write_triangle_uvs off).
# EDIT: the file's first vertex moved by +0.5 along X (Open3D keeps no
# object names to choose one by).
import sys

import numpy as np
import open3d as o3d

src, dst, opts = sys.argv[1], sys.argv[2], sys.argv[3].split("+")
mesh = o3d.io.read_triangle_mesh(src, enable_post_processing="post" in opts)
if len(sys.argv) > 4:
    np.asarray(mesh.vertices)[0, 0] += 0.5
o3d.io.write_triangle_mesh(dst, mesh, write_ascii=True, write_vertex_normals="no-normals" not in opts,
                           write_triangle_uvs="no-uvs" not in opts)
