"""What the module's tests share: the exporter run as a process, and readers of its files."""

import json
import os
import struct
import subprocess
import threading

import numpy as np
import pytest

EXPORTER = os.environ.get("ICOSPHERE_EXPORT", "icosphere-export")
BUILD_DIR = os.environ.get("ICOSPHERE_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("ICOSPHERE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
PICTURES = os.path.join(SOURCE_DIR, "tests", "data", "pictures")


def run_exporter(*args):
    """icosphere-export with these arguments: (exit code, standard error)."""
    done = subprocess.run([EXPORTER, *map(str, args)], capture_output=True, text=True)
    return done.returncode, done.stderr


def exporter_message(*args):
    """The one line icosphere-export fails with, without its name and its pointer to --help."""
    code, err = run_exporter(*args)
    assert code != 0, f"icosphere-export {args} succeeded"
    line = err.strip()
    assert line.startswith("icosphere-export: ")
    line = line[len("icosphere-export: "):]
    return line.removesuffix(" (see icosphere-export --help)")


def steps_beside(call):
    """How many times this thread goes round a Python loop while another thread runs call(): many
    when call lets go of the GIL, hardly any when it holds it."""
    done = threading.Event()
    worker = threading.Thread(target=lambda: (call(), done.set()))
    steps = 0
    worker.start()
    while not done.is_set():
        steps += 1
    worker.join()
    return steps


def read_ply(path):
    """A binary PLY file of the exporter: its comment lines, records (n, 8) and faces (m, 3)."""
    data = open(path, "rb").read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode().splitlines()
    assert header[1] == "format binary_little_endian 1.0"
    counts = {line.split()[1]: int(line.split()[2]) for line in header if line.startswith("element ")}
    comments = [line[len("comment "):] for line in header if line.startswith("comment ")]
    n, m = counts["vertex"], counts["face"]
    records = np.frombuffer(data, "<f4", 8 * n, end).reshape(n, 8)
    faces = np.frombuffer(data, np.dtype([("count", "u1"), ("index", "<u4", 3)]), m, end + 32 * n)
    assert (faces["count"] == 3).all()
    return comments, records, faces["index"]


def read_glb(path):
    """The mesh of a glb file of the exporter: positions, normals, uvs and triangles."""
    data = open(path, "rb").read()
    length, kind = struct.unpack_from("<II", data, 12)
    assert kind == 0x4E4F534A
    gltf = json.loads(data[20:20 + length])
    binary = data[20 + length + 8:]

    def accessor(index):
        a = gltf["accessors"][index]
        view = gltf["bufferViews"][a["bufferView"]]
        size = {"SCALAR": 1, "VEC2": 2, "VEC3": 3}[a["type"]]
        dtype = {5126: "<f4", 5125: "<u4"}[a["componentType"]]
        item = np.dtype(dtype).itemsize
        stride = view.get("byteStride", size * item)
        start = view.get("byteOffset", 0) + a.get("byteOffset", 0)
        raw = np.frombuffer(binary, np.uint8, stride * (a["count"] - 1) + size * item, start)
        rows = np.lib.stride_tricks.as_strided(raw, (a["count"], size * item), (stride, 1))
        return rows.copy().view(dtype).reshape(a["count"], size)

    primitive = gltf["meshes"][0]["primitives"][0]
    attributes = primitive["attributes"]
    return (accessor(attributes["POSITION"]), accessor(attributes["NORMAL"]),
            accessor(attributes["TEXCOORD_0"]), accessor(primitive["indices"]).reshape(-1, 3))


def write_bmp(path, rows):
    """A 24-bit BMP of rows (top first) of (r, g, b) pixels, stored bottom-up as the format does."""
    height, width = len(rows), len(rows[0])
    stride = (3 * width + 3) // 4 * 4
    pixels = b"".join(
        b"".join(bytes((b, g, r)) for r, g, b in row).ljust(stride, b"\0") for row in reversed(rows))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


@pytest.fixture
def folder(tmp_path):
    return tmp_path


@pytest.fixture
def world_map(tmp_path):
    """A small picture to lay on the sphere as a map."""
    path = tmp_path / "map.bmp"
    write_bmp(path, [[(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)],
                     [(0, 255, 255), (255, 0, 255), (0, 0, 0), (255, 255, 255)]])
    return path
