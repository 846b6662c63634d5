"""icosphere.export: the exporter's files, messages and all-or-nothing commit."""

import os
import shutil
import subprocess
import sys

import pytest

import icosphere
from conftest import PICTURES, exporter_message, run_exporter, steps_beside

# (the module's arguments, the exporter's, the files written beside the named one): the same bytes.
SAME_FILES = [
    (dict(level=2), ["--level", 2], []),
    (dict(level=3, smooth=True), ["--level", 3, "--smooth"], []),
    (dict(level=1, ascii=True, up="z"), ["--level", 1, "--ascii", "--up", "z"], []),
    (dict(level=2, radius=2.5, format="stl"), ["--level", 2, "--radius", 2.5, "--format", "stl"], []),
    (dict(level=1, texture_size=64), ["--level", 1, "--texture-size", 64], [".mtl", ".png"]),
    (dict(level=2, smooth=True, mapping="equirect", texture=os.path.join(PICTURES, "baseline.jpg")),
     ["--level", 2, "--smooth", "--mapping", "equirect", "--texture", os.path.join(PICTURES, "baseline.jpg")], []),
    (dict(frequency=7, smooth=True), ["--frequency", 7, "--smooth"], []),
    (dict(frequency=5, format="stl", ascii=True), ["--frequency", 5, "--format", "stl", "--ascii"], []),
]
NAMES = {0: "sphere.ply", 1: "sphere.glb", 2: "sphere.ply", 3: "sphere.bin", 4: "sphere.obj", 5: "sphere.glb",
         6: "sphere.glb", 7: "sphere.txt"}


@pytest.mark.parametrize("case", range(len(SAME_FILES)))
def test_files_are_the_exporters_byte_for_byte(folder, case):
    kwargs, args, beside = SAME_FILES[case]
    name = NAMES[case]
    (folder / "ours").mkdir()
    (folder / "theirs").mkdir()
    icosphere.export(folder / "ours" / name, **kwargs)
    assert run_exporter("--output", folder / "theirs" / name, *args) == (0, "")
    stem = os.path.splitext(name)[0]
    for file in [name] + [stem + ext for ext in beside]:
        assert (folder / "ours" / file).read_bytes() == (folder / "theirs" / file).read_bytes(), file
    assert sorted(os.listdir(folder / "ours")) == sorted(os.listdir(folder / "theirs"))


# Arguments the exporter's own rules refuse: ValueError with its message.
REFUSED = [
    (dict(path="sphere.glb", ascii=True), ["--output", "sphere.glb", "--ascii"]),
    (dict(path="sphere.xyz"), ["--output", "sphere.xyz"]),
    (dict(path="sphere.ply", format="gif"), ["--output", "sphere.ply", "--format", "gif"]),
    (dict(path="sphere.stl", texture="map.png"), ["--output", "sphere.stl", "--texture", "map.png"]),
    (dict(path="sphere.glb", mapping="equirect"), ["--output", "sphere.glb", "--mapping", "equirect"]),
    (dict(path="sphere.png"), ["--output", "sphere.png"]),
    (dict(path="-", format="obj"), ["--output", "-", "--format", "obj"]),
    (dict(path="big.glb", frequency=2048), ["--output", "big.glb", "--frequency", 2048]),
]


@pytest.mark.parametrize("kwargs, args", REFUSED, ids=[r[0]["path"] for r in REFUSED])
def test_refused_arguments_raise_the_exporters_message(folder, kwargs, args):
    os.chdir(folder)
    with pytest.raises(ValueError) as raised:
        icosphere.export(**kwargs)
    assert str(raised.value) == exporter_message(*args)
    assert os.listdir(folder) == []


def test_argument_errors_before_the_exporter():
    for kwargs, error, message in [
        (dict(path="s.ply", level=-1), ValueError, "level -1 is not a subdivision level from 0 to 10"),
        (dict(path="s.ply", level=2.0), TypeError, "level must be a whole number, not float"),
        (dict(path="s.ply", level=2, frequency=3), ValueError, "give level or frequency, not both"),
        (dict(path="s.ply", frequency=4096), ValueError, "frequency 4096 is not a frequency from 1 to 2048"),
        (dict(path="s.ply", mapping="cube"), ValueError, "mapping 'cube' is not 'net' or 'equirect'"),
        (dict(path="s.ply", texture_size=1), ValueError, "texture_size 1 is not a net width from 2 to 16384"),
        (dict(path=3), TypeError, "path must be a path (str, bytes or os.PathLike), not int"),
        (dict(path="s\0.ply"), ValueError, "path must not hold a null byte"),
        (dict(path="s.ply", format=1), TypeError, "format must be a str, not int"),
    ]:
        with pytest.raises(error) as raised:
            icosphere.export(**kwargs)
        assert str(raised.value) == message


def test_file_failures_raise_oserror_with_the_exporters_message(folder):
    missing = folder / "missing.png"
    for kwargs, args in [
        (dict(path=folder / "no" / "sphere.ply"), ["--output", folder / "no" / "sphere.ply"]),
        (dict(path=folder / "s.obj", texture=missing), ["--output", folder / "s.obj", "--texture", missing]),
        (dict(path=folder / "map.obj", texture=folder / "map.png"), ["--output", folder / "map.obj", "--texture", folder / "map.png"]),
    ]:
        if "map.png" in str(kwargs.get("texture", "")):
            shutil.copy(os.path.join(PICTURES, "rgb.png"), folder / "map.png")
        with pytest.raises(OSError) as raised:
            icosphere.export(**kwargs)
        assert str(raised.value) == exporter_message(*args)
    assert sorted(os.listdir(folder)) == ["map.png"]


def test_export_releases_the_gil(folder):
    assert steps_beside(lambda: icosphere.export(folder / "s.ply", 8, smooth=True)) > 1000
    assert (folder / "s.ply").stat().st_size > 30_000_000


# Run in a mount namespace of its own over a small tmpfs: fill it, export over an old file.
FULL_DISK = r"""
import os, sys
import icosphere
disk = sys.argv[1]
old = os.path.join(disk, "sphere.ply")
with open(old, "wb") as f:
    f.write(b"the user's file")
fd = os.open(os.path.join(disk, "filler"), os.O_WRONLY | os.O_CREAT)
size = 4096
while size:
    try:
        os.write(fd, bytes(size))
    except OSError:
        size //= 2
os.close(fd)
try:
    icosphere.export(old, 4)
except OSError as e:
    print("OSError:", e)
print(open(old, "rb").read().decode())
print(sorted(os.listdir(disk)))
"""


def test_export_to_a_full_disk_raises_oserror_and_keeps_the_old_file(folder):
    if os.geteuid() != 0 or not shutil.which("unshare"):
        pytest.skip("mounting a small tmpfs needs root and unshare")
    disk = folder / "disk"
    disk.mkdir()
    script = f'mount -t tmpfs -o size=256k tmpfs "$0" && exec "$1" -c "$2" "$0"'
    done = subprocess.run(["unshare", "--mount", "sh", "-c", script, disk, sys.executable, FULL_DISK],
                          capture_output=True, text=True, env=os.environ)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0].startswith("OSError: cannot write") and "No space left on device" in lines[0], lines
    assert lines[1:] == ["the user's file", "['filler', 'sphere.ply']"]
    assert os.listdir(disk) == []   # the tmpfs went with its namespace
