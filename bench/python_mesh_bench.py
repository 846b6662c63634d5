#!/usr/bin/python3
"""icosphere.mesh beside its floor and two peers, each timed in fresh interpreters.

Usage: taskset -c 8-13 /usr/bin/python3 bench/python_mesh_bench.py BUILD_DIR [--runs N] [--levels 6,8,10]

Every figure is one call in a fresh /usr/bin/python3 (imports done before the clock starts), the
median and maximum over --runs processes:
  ours      icosphere.mesh(level) flat, and smooth=True
  floor     numpy allocating and touching the same arrays (np.empty, then fill), as many bytes
  numpy     the plain numpy build a user writes: vectorised midpoint subdivision, edges welded with
            np.unique, vertices pushed onto the sphere; positions, normals and triangles (no
            texture coordinates), a smooth mesh
  open3d    Open3D's create_icosahedron + subdivide_midpoint, the vertices pushed onto the sphere
            (Debian's python3-open3d: bash -c 'source scripts/common.sh && install_bench_peers DIR')
The peers make smooth meshes; they sit beside ours smooth.
Then threads: 16 smooth level-6 meshes (each made on its calling thread alone) on one thread, and
8 on each of two threads, in one fresh interpreter: the speed-up the released GIL gives.
"""

import argparse
import os
import statistics
import subprocess
import sys

PYTHON = "/usr/bin/python3"

TIMED = r"""
import sys, time
import numpy as np
{setup}
t = time.perf_counter()
result = {call}
elapsed = time.perf_counter() - t
print(elapsed)
"""

OURS = ("import icosphere", "icosphere.mesh({level}, smooth={smooth})")

FLOOR = ("""
def floor(vertices, triangles):
    arrays = [np.empty((vertices, 3), np.float32), np.empty((vertices, 3), np.float32),
              np.empty((vertices, 2), np.float32), np.empty((triangles, 3), np.uint32)]
    for a in arrays:
        a.fill(1)
    return arrays
""", "floor({vertices}, {triangles})")

NUMPY = ("""
def numpy_icosphere(level):
    t = (1.0 + 5.0 ** 0.5) / 2.0
    v = np.array([[-1, t, 0], [1, t, 0], [-1, -t, 0], [1, -t, 0], [0, -1, t], [0, 1, t],
                  [0, -1, -t], [0, 1, -t], [t, 0, -1], [t, 0, 1], [-t, 0, -1], [-t, 0, 1]], np.float64)
    v /= np.linalg.norm(v, axis=1, keepdims=True)
    f = np.array([[0, 11, 5], [0, 5, 1], [0, 1, 7], [0, 7, 10], [0, 10, 11], [1, 5, 9], [5, 11, 4],
                  [11, 10, 2], [10, 7, 6], [7, 1, 8], [3, 9, 4], [3, 4, 2], [3, 2, 6], [3, 6, 8],
                  [3, 8, 9], [4, 9, 5], [2, 4, 11], [6, 2, 10], [8, 6, 7], [9, 8, 1]], np.int64)
    for _ in range(level):
        a, b, c = f[:, 0], f[:, 1], f[:, 2]
        edges = np.concatenate([np.stack([a, b], 1), np.stack([b, c], 1), np.stack([c, a], 1)])
        edges.sort(axis=1)
        keys = edges[:, 0] * len(v) + edges[:, 1]
        unique, inverse = np.unique(keys, return_inverse=True)
        middles = (v[unique // len(v)] + v[unique % len(v)]) / 2
        middles /= np.linalg.norm(middles, axis=1, keepdims=True)
        ab, bc, ca = (inverse.reshape(3, -1) + len(v))
        v = np.concatenate([v, middles])
        f = np.concatenate([np.stack([a, ab, ca], 1), np.stack([b, bc, ab], 1),
                            np.stack([c, ca, bc], 1), np.stack([ab, bc, ca], 1)])
    positions = v.astype(np.float32)
    return positions, positions.copy(), f.astype(np.uint32)
""", "numpy_icosphere({level})")

OPEN3D = ("""
import open3d as o3d
def open3d_icosphere(level):
    mesh = o3d.geometry.TriangleMesh.create_icosahedron(1.0).subdivide_midpoint(number_of_iterations=level)
    v = np.asarray(mesh.vertices)
    v /= np.linalg.norm(v, axis=1, keepdims=True)
    return v, np.asarray(mesh.triangles)
""", "open3d_icosphere({level})")


def counts(level, smooth):
    triangles = 20 * 4 ** level
    if not smooth:
        return 3 * triangles, triangles
    # One vertex for each point of the net: 10 * 4^N + 11 * 2^N + 1.
    return 10 * 4 ** level + 11 * 2 ** level + 1, triangles


def timed(build, code, runs, **values):
    setup, call = code
    script = TIMED.format(setup=setup, call=call.format(**values))
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python", "module"))
    times = []
    for _ in range(runs):
        out = subprocess.run([PYTHON, "-c", script], env=env, check=True, capture_output=True, text=True).stdout
        times.append(float(out.strip().splitlines()[-1]) * 1000)
    return statistics.median(times), max(times)


THREADS = r"""
import threading, time
import icosphere
def build(n):
    for _ in range(n):
        icosphere.mesh(6, smooth=True)
build(2)
t = time.perf_counter(); build(16); one = time.perf_counter() - t
workers = [threading.Thread(target=build, args=(8,)) for _ in range(2)]
t = time.perf_counter()
for w in workers: w.start()
for w in workers: w.join()
two = time.perf_counter() - t
print(one * 1000, two * 1000)
"""


def threads(build, runs):
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python", "module"))
    pairs = []
    for _ in range(runs):
        out = subprocess.run([PYTHON, "-c", THREADS], env=env, check=True, capture_output=True, text=True).stdout
        pairs.append([float(x) for x in out.split()])
    one = statistics.median(p[0] for p in pairs)
    two = statistics.median(p[1] for p in pairs)
    print(f"16 smooth level-6 meshes: one thread {one:.1f} ms, two threads {two:.1f} ms, "
          f"speed-up {one / two:.2f}x (medians of {runs} interpreters)")


def has_open3d():
    return subprocess.run([PYTHON, "-c", "import open3d"], capture_output=True).returncode == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--levels", default="6,8,10")
    args = parser.parse_args()
    levels = [int(x) for x in args.levels.split(",")]
    cores = sorted(os.sched_getaffinity(0))
    print(f"cores {cores}, load average {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f}; "
          f"median / max of {args.runs} fresh interpreters, ms")
    open3d = has_open3d()
    print(f"{'mesh':<18}{'ours':>16}{'floor':>16}{'ratio':>8}{'numpy':>18}{'open3d':>18}")
    for level in levels:
        for smooth in (False, True):
            vertices, triangles = counts(level, smooth)
            ours = timed(args.build, OURS, args.runs, level=level, smooth=smooth)
            floor = timed(args.build, FLOOR, args.runs, vertices=vertices, triangles=triangles)
            row = f"{'level %d %s' % (level, 'smooth' if smooth else 'flat'):<18}"
            row += f"{'%.1f / %.1f' % ours:>16}{'%.1f / %.1f' % floor:>16}{ours[0] / floor[0]:>7.2f}x"
            if smooth:
                # The peers' largest meshes take seconds each: fewer runs there.
                peer_runs = args.runs if level < 10 else 1
                numpy_peer = timed(args.build, NUMPY, peer_runs, level=level)
                row += f"{'%.0f / %.0f' % numpy_peer:>18}"
                if open3d:
                    row += f"{'%.0f / %.0f' % timed(args.build, OPEN3D, peer_runs, level=level):>18}"
            print(row, flush=True)
    threads(args.build, args.runs)
    print(f"load average after {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    sys.exit(main())
