# Open3D's icosphere (Debian's python3-open3d), timed as a black box for icosphere_bench: meshes
# made one after another in this fresh process; on standard output the nanoseconds of the first and
# the median of the REPEATS after it (imports not counted).
# Usage: python3 icosphere_peers.py LEVEL REPEATS
import sys
import time

import numpy as np
import open3d as o3d



def icosphere(level):
    # The icosahedron split `level` times through its edge midpoints, the points pushed out onto
    # the sphere, and a normal per vertex: what an icosphere of that level is.
    mesh = o3d.geometry.TriangleMesh.create_icosahedron(radius=1.0).subdivide_midpoint(number_of_iterations=level)
    vertices = np.asarray(mesh.vertices)
    vertices /= np.linalg.norm(vertices, axis=1, keepdims=True)
    mesh.compute_vertex_normals()
    return mesh


level, repeats = int(sys.argv[1]), int(sys.argv[2])
times = []
for _ in range(repeats + 1):
    start = time.perf_counter_ns()
    icosphere(level)
    times.append(time.perf_counter_ns() - start)
later = sorted(times[1:])
print(times[0], later[len(later) // 2] if later else times[0])
