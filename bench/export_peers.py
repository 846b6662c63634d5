#!/usr/bin/python3
"""A smooth level-8 sphere written to a file by icosphere-export, beside its floor and Open3D.

Usage: taskset -c 12-14 /usr/bin/python3 bench/export_peers.py BUILD_DIR [--runs N] [--level 8]

Each figure is a fresh process timed from its start to its exit, as a user meets it, the median
and maximum over --runs processes, the three in turn:
  ours    icosphere-export --level L --smooth --output sphere.FORMAT (with the net's texture
          coordinates; the glb also carries the net's picture)
  floor   dd writing as many bytes as our file to a new file, a mebibyte at a time
  open3d  a fresh interpreter importing Open3D (Debian's python3-open3d), making the same welded
          mesh (create_icosahedron + subdivide_midpoint, vertices on the sphere, vertex normals)
          and writing it with o3d.io.write_triangle_mesh; its write alone is timed inside too
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

PYTHON = "/usr/bin/python3"
FORMATS = ("glb", "ply", "stl", "obj")

OPEN3D = r"""
import sys, time
import numpy as np
import open3d as o3d
mesh = o3d.geometry.TriangleMesh.create_icosahedron(1.0).subdivide_midpoint(number_of_iterations={level})
v = np.asarray(mesh.vertices)
v /= np.linalg.norm(v, axis=1, keepdims=True)
mesh.compute_vertex_normals()
t = time.perf_counter()
if not o3d.io.write_triangle_mesh({path!r}, mesh):
    sys.exit(1)
print(time.perf_counter() - t)
"""


def timed(args, **kwargs):
    start = time.perf_counter()
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, **kwargs)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{args[0]} failed: exit {done.returncode}")
    return seconds, done.stdout


def emptied(folder):
    total = 0
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        total += os.path.getsize(path)
        os.remove(path)
    return total


def text(values):
    return f"{statistics.median(values) * 1000:8.1f} / {max(values) * 1000:8.1f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--level", type=int, default=8)
    options = parser.parse_args()
    exporter = os.path.join(options.build, "app", "icosphere-export")
    cores = sorted(os.sched_getaffinity(0))
    print(f"load average {os.getloadavg()[0]:.2f}; {len(cores)} cores ({','.join(map(str, cores))}); "
          f"level {options.level} smooth, {options.runs} fresh processes each, median / max")
    print(f"{'format':6} {'ours':>22} {'floor (dd)':>22} {'open3d, whole':>22} {'open3d, write alone':>22}"
          f"  {'ours / floor':>12} {'open3d / ours':>13}  bytes ours / open3d")
    with tempfile.TemporaryDirectory() as folder:
        for fmt in FORMATS:
            ours, floor, peer, peer_write = [], [], [], []
            ours_bytes = peer_bytes = 0
            for _ in range(options.runs):
                seconds, _ = timed([exporter, "--level", str(options.level), "--smooth", "--output",
                                    os.path.join(folder, "sphere." + fmt)])
                ours.append(seconds)
                ours_bytes = emptied(folder)
                seconds, _ = timed(["dd", "if=/dev/zero", "of=" + os.path.join(folder, "floor.bin"), "bs=1M",
                                    f"count={ours_bytes}", "iflag=count_bytes"])
                floor.append(seconds)
                emptied(folder)
                script = OPEN3D.format(level=options.level, path=os.path.join(folder, "peer." + fmt))
                seconds, out = timed([PYTHON, "-c", script])
                peer.append(seconds)
                peer_write.append(float(out.split()[-1]))
                peer_bytes = emptied(folder)
            print(f"{fmt:6} {text(ours):>22} {text(floor):>22} {text(peer):>22} {text(peer_write):>22}"
                  f"  {statistics.median(ours) / statistics.median(floor):11.2f}x"
                  f" {statistics.median(peer) / statistics.median(ours):12.1f}x  {ours_bytes} / {peer_bytes}")


if __name__ == "__main__":
    main()
