"""icosphere.mesh: the exporter's meshes as numpy arrays over the C++ buffers."""

import gc
import os
import subprocess
import sys
import threading
import weakref

import numpy as np
import pytest

import icosphere
from conftest import read_glb, read_ply, run_exporter, steps_beside, write_bmp

# (level or frequency, smooth, mapping, up): the arrays against the exporter's PLY file of the same mesh.
CASES = [
    (dict(level=0), False, "net", "y"),
    (dict(level=1), False, "net", "z"),
    (dict(level=3), False, "net", "y"),
    (dict(level=0), True, "net", "y"),
    (dict(level=2), True, "net", "z"),
    (dict(level=5), True, "net", "y"),    # the first level whose smooth build repeats records
    (dict(level=6), True, "net", "y"),
    (dict(level=7), True, "net", "y"),    # its pages brought in while the generator works
    (dict(level=3), False, "equirect", "y"),
    (dict(level=4), True, "equirect", "y"),
    (dict(level=6), False, "net", "y"),   # made in parallel parts
    (dict(frequency=1), False, "net", "y"),
    (dict(frequency=3), False, "net", "z"),
    (dict(frequency=5), True, "net", "y"),
    (dict(frequency=7), True, "equirect", "y"),
    (dict(frequency=9), False, "equirect", "y"),
    (dict(frequency=100), True, "net", "y"),
    (dict(frequency=150), False, "net", "y"),
]


def sphere_args(asked):
    return ["--frequency", asked["frequency"]] if "frequency" in asked else ["--level", asked["level"]]


@pytest.mark.parametrize("asked, smooth, mapping, up", CASES)
def test_arrays_are_the_exporters_file(folder, world_map, asked, smooth, mapping, up):
    path = folder / "sphere.ply"
    args = ["--output", path, *sphere_args(asked), "--up", up, "--smooth" if smooth else "--flat"]
    if mapping == "equirect":
        args += ["--mapping", "equirect", "--texture", world_map]
    assert run_exporter(*args)[0] == 0
    comments, records, faces = read_ply(path)

    m = icosphere.mesh(**asked, smooth=smooth, mapping=mapping, up=up, welded=True)
    assert comments[0] == m.summary
    assert (m.vertex_count, m.triangle_count) == (len(records), len(faces))
    np.testing.assert_array_equal(m.positions, records[:, 0:3])
    np.testing.assert_array_equal(m.normals, records[:, 3:6])
    np.testing.assert_array_equal(m.uvs[:, 0], records[:, 6])
    np.testing.assert_array_equal(np.float32(1) - m.uvs[:, 1], records[:, 7])   # PLY counts t from the bottom
    np.testing.assert_array_equal(m.triangles, faces)
    for a, dtype, columns in ((m.positions, np.float32, 3), (m.normals, np.float32, 3),
                              (m.uvs, np.float32, 2), (m.triangles, np.uint32, 3)):
        assert a.dtype == dtype and a.shape[1] == columns and a.flags.c_contiguous


def test_a_level_is_its_frequency():
    for level in (0, 2, 4):
        by_level, by_frequency = icosphere.mesh(level, smooth=True), icosphere.mesh(frequency=2 ** level, smooth=True)
        assert (by_level.level, by_level.frequency) == (level, 2 ** level)
        assert (by_frequency.level, by_frequency.frequency) == (None, 2 ** level)
        assert by_frequency.vertex_count == 10 * 4 ** level + 11 * 2 ** level + 1
        assert by_frequency.triangle_count == by_level.triangle_count
        assert by_frequency.summary == by_level.summary.replace(f"subdivision {level}", f"frequency {2 ** level}")
    # A frequency's smooth mesh repeats no record: welded or not, the same.
    np.testing.assert_array_equal(icosphere.mesh(frequency=96, smooth=True).positions,
                                  icosphere.mesh(frequency=96, smooth=True, welded=True).positions)


@pytest.mark.parametrize("smooth, mapping", [(False, "net"), (True, "net"), (True, "equirect")])
def test_uvs_are_the_glb_files(folder, world_map, smooth, mapping):
    path = folder / "sphere.glb"
    args = ["--output", path, "--level", 3] + (["--smooth"] if smooth else [])
    if mapping == "equirect":
        args += ["--mapping", "equirect", "--texture", world_map]
    assert run_exporter(*args)[0] == 0
    positions, normals, uvs, triangles = read_glb(path)
    m = icosphere.mesh(3, smooth=smooth, mapping=mapping, welded=True)
    for ours, theirs in ((m.positions, positions), (m.normals, normals), (m.uvs, uvs), (m.triangles, triangles)):
        np.testing.assert_array_equal(ours, theirs)


@pytest.mark.parametrize("level, mapping, repeats",
                         [(4, "net", 0), (5, "net", 12), (6, "net", 104), (7, "net", 506), (6, "equirect", None)])
def test_unwelded_smooth_mesh_keeps_the_repeated_records(level, mapping, repeats):
    welded = icosphere.mesh(level, smooth=True, mapping=mapping, welded=True)
    kept = icosphere.mesh(level, smooth=True, mapping=mapping)
    if repeats is None:
        assert kept.vertex_count > welded.vertex_count
    else:
        assert kept.vertex_count == welded.vertex_count + repeats == 10 * 4 ** level + 11 * 2 ** level + 1 + repeats
    for name in ("positions", "normals", "uvs"):
        np.testing.assert_array_equal(getattr(kept, name)[kept.triangles], getattr(welded, name)[welded.triangles])


def test_defaults_and_geometry():
    m = icosphere.mesh()
    assert (m.level, m.frequency, m.radius, m.smooth, m.mapping, m.up) == (3, 8, 1.0, False, "net", "y")
    assert (m.vertex_count, m.triangle_count) == (3840, 1280)
    assert m.summary == "Icosphere: subdivision 3, flat, radius 1, 1280 triangles"
    big = icosphere.mesh(2, radius=2.5, smooth=True, up="z")
    np.testing.assert_allclose(np.linalg.norm(big.positions, axis=1), 2.5, rtol=1e-6)
    np.testing.assert_allclose(big.normals * 2.5, big.positions, atol=1e-5)
    # Counter-clockwise seen from outside: each face's normal points away from the centre.
    p = big.positions[big.triangles]
    assert (np.einsum("ij,ij->i", np.cross(p[:, 1] - p[:, 0], p[:, 2] - p[:, 0]), p.sum(axis=1)) > 0).all()
    # up="y" turns (x, y, z) into (x, z, -y), the poles onto y.
    z = icosphere.mesh(2, smooth=True, up="z")
    y = icosphere.mesh(2, smooth=True)
    for name in ("positions", "normals"):
        np.testing.assert_array_equal(getattr(y, name), getattr(z, name)[:, [0, 2, 1]] * [1, 1, -1] + 0.0)
    np.testing.assert_array_equal(y.uvs, z.uvs)
    assert icosphere.mesh(np.int64(1)).triangle_count == 80


def test_arrays_are_read_only_views_of_their_own_buffers():
    m = icosphere.mesh(4, smooth=True)
    arrays = (m.positions, m.normals, m.uvs, m.triangles)
    for a in arrays:
        assert a is getattr(m, next(n for n in ("positions", "normals", "uvs", "triangles") if getattr(m, n) is a))
        assert type(a.base).__name__ == "PyCapsule"   # the C++ buffer's owner, nothing copied into numpy's
        assert not a.flags.owndata and not a.flags.writeable
        assert np.shares_memory(a, np.asarray(a))
        with pytest.raises(ValueError):
            a[0] = 0
    for i, a in enumerate(arrays):
        for b in arrays[i + 1:]:
            assert not np.shares_memory(a, b)
    assert m.positions.__array_interface__["data"][0] == m.positions.__array_interface__["data"][0]


def test_arrays_outlive_the_mesh():
    m = icosphere.mesh(5, smooth=True)
    expected = [a.copy() for a in (m.positions, m.triangles)]
    positions, triangles = m.positions, m.triangles
    gone = weakref.ref(m)
    del m
    gc.collect()
    assert gone() is None
    icosphere.mesh(5, smooth=True)   # storage freed by a dead array would be reused here
    np.testing.assert_array_equal(positions, expected[0])
    np.testing.assert_array_equal(triangles, expected[1])


def test_threads_build_meshes_side_by_side_with_the_gil_released():
    expected = icosphere.mesh(5, smooth=True, welded=True)
    results = [None] * 4

    def build(k):
        results[k] = icosphere.mesh(5, smooth=True, welded=True)

    threads = [threading.Thread(target=build, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for m in results:
        np.testing.assert_array_equal(m.positions, expected.positions)
        np.testing.assert_array_equal(m.triangles, expected.triangles)

    # While a thread waits in a large build, this one goes on running Python.
    assert steps_beside(lambda: icosphere.mesh(8, smooth=True)) > 1000


# (arguments, exception, the start of its message): one clear line each.
BAD = [
    (dict(level=-1), ValueError, "level -1 is not a subdivision level from 0 to 10"),
    (dict(level=11), ValueError, "level 11 is not a subdivision level from 0 to 10"),
    (dict(level=2 ** 70), ValueError, "level 1180591620717411303424 is not a subdivision level"),
    (dict(level=1.5), TypeError, "level must be a whole number, not float"),
    (dict(level=3.0), TypeError, "level must be a whole number, not float"),
    (dict(level="3"), TypeError, "level must be a whole number, not str"),
    (dict(level=True), TypeError, "level must be a whole number, not bool"),
    (dict(level=3, frequency=4), ValueError, "give level or frequency, not both"),
    (dict(frequency=0), ValueError, "frequency 0 is not a frequency from 1 to 2048"),
    (dict(frequency=2049), ValueError, "frequency 2049 is not a frequency from 1 to 2048"),
    (dict(frequency=2.5), TypeError, "frequency must be a whole number, not float"),
    (dict(mapping="mercator"), ValueError, "mapping 'mercator' is not 'net' or 'equirect'"),
    (dict(mapping=None), TypeError, "mapping must be a str, not NoneType"),
    (dict(up="x"), ValueError, "up 'x' is not 'y' or 'z'"),
    (dict(radius=0), ValueError, "radius 0 is not a positive finite number"),
    (dict(radius=-1.5), ValueError, "radius -1.5 is not a positive finite number"),
    (dict(radius=float("nan")), ValueError, "radius nan is not a positive finite number"),
    (dict(radius=1e39), ValueError, "radius 1e+39 is not a positive finite number"),
    (dict(radius=10 ** 400), ValueError, "radius 1000"),
    (dict(radius=np.float32(0.5)), None, None),
    (dict(radius="1"), TypeError, "radius must be a real number, not str"),
    (dict(smooth="yes"), TypeError, "smooth must be True or False, not str"),
    (dict(welded=1), TypeError, "welded must be True or False, not int"),
]


@pytest.mark.parametrize("kwargs, error, message", BAD, ids=[str(b[0]) for b in BAD])
def test_bad_arguments_raise_one_clear_message(kwargs, error, message):
    if error is None:
        icosphere.mesh(**kwargs)   # numpy's numbers are numbers
        return
    with pytest.raises(error) as raised:
        icosphere.mesh(**kwargs)
    assert str(raised.value).startswith(message)
    assert "\n" not in str(raised.value)


def test_unknown_and_positional_arguments_are_refused():
    with pytest.raises(TypeError):
        icosphere.mesh(3, True)            # smooth only by name
    with pytest.raises(TypeError):
        icosphere.mesh(3, colour="red")


def test_exhausted_memory_is_memoryerror(folder):
    # Below the address space a level-10 mesh needs, in an interpreter of its own.
    script = """
import resource, icosphere
resource.setrlimit(resource.RLIMIT_AS, (600 << 20, 600 << 20))
for call in (lambda: icosphere.mesh(10), lambda: icosphere.mesh(10, smooth=True),
             lambda: icosphere.export("sphere.glb", 10, smooth=True, mapping="equirect", texture="map.bmp")):
    try:
        call()
    except MemoryError as e:
        print(e)
print(icosphere.mesh(2).triangle_count)
"""
    write_bmp(folder / "map.bmp", [[(1, 2, 3)]])
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, cwd=folder)
    assert (done.returncode, done.stdout.split("\n")) == (0, ["out of memory"] * 3 + ["320", ""]), done.stderr
    assert sorted(os.listdir(folder)) == ["map.bmp"]
