"""icosphere.net_picture and icosphere.load_picture: pictures as numpy arrays."""

import gc
import os

import numpy as np
import pytest
from PIL import Image, ImageOps

import icosphere
from conftest import BUILD_DIR, PICTURES, run_exporter, write_bmp


def test_net_picture_at_the_template_size_is_the_viewers_template():
    template = os.path.join(BUILD_DIR, "run", "icosahedron_template1.bmp")
    net = icosphere.net_picture(2048)
    assert net.shape == (1024, 2048, 3) and net.dtype == np.uint8
    np.testing.assert_array_equal(net, icosphere.load_picture(template))


@pytest.mark.parametrize("width", [2, 3, 64, 301])
def test_net_picture_is_the_exporters_texture(folder, width):
    assert run_exporter("--output", folder / "s.obj", "--level", 0, "--texture-size", width)[0] == 0
    net = icosphere.net_picture(width)
    assert net.shape == (width // 2, width, 3)
    np.testing.assert_array_equal(net, icosphere.load_picture(folder / "s.png"))


# Files of every kind against PIL's reading of them (the JPEG turned by its EXIF orientation).
@pytest.mark.parametrize("name, shape", [
    ("rgb.png", (4, 6, 3)), ("rgba.png", (3, 5, 4)), ("grey.png", (4, 6, 1)), ("palette.png", (5, 7, 3)),
    ("interlaced.png", (9, 9, 3)),
    ("baseline.jpg", (9, 17, 3)), ("rotated.jpg", (32, 16, 3)),
])
def test_load_picture_reads_png_and_jpeg_upright(name, shape):
    ours = icosphere.load_picture(os.path.join(PICTURES, name))
    assert ours.shape == shape and ours.dtype == np.uint8
    mode = {1: "L", 3: "RGB", 4: "RGBA"}[shape[2]]
    theirs = np.asarray(ImageOps.exif_transpose(Image.open(os.path.join(PICTURES, name))).convert(mode)).reshape(shape)
    if name.endswith(".png"):
        np.testing.assert_array_equal(ours, theirs)
    else:
        assert np.abs(ours.astype(int) - theirs.astype(int)).max() <= 8


def test_load_picture_turns_a_bmp_top_row_first(folder):
    rows = [[(255, 0, 0), (0, 255, 0), (0, 0, 255)], [(10, 20, 30), (40, 50, 60), (70, 80, 90)]]
    write_bmp(folder / "p.bmp", rows)
    picture = icosphere.load_picture(str(folder / "p.bmp").encode())
    np.testing.assert_array_equal(picture, np.array(rows, np.uint8))


def test_pictures_own_their_pixels():
    net = icosphere.net_picture(64)
    assert type(net.base).__name__ == "PyCapsule" and net.flags.writeable
    copy = net.copy()
    del net
    gc.collect()
    picture = icosphere.load_picture(os.path.join(PICTURES, "rgb.png"))
    view = picture[1:3]
    del picture
    gc.collect()
    icosphere.net_picture(64)
    assert view.shape == (2, 6, 3)
    np.testing.assert_array_equal(icosphere.net_picture(64), copy)


@pytest.mark.parametrize("call, error, message", [
    (lambda f: icosphere.net_picture(1), ValueError, "width 1 is not a net width from 2 to 16384"),
    (lambda f: icosphere.net_picture(16385), ValueError, "width 16385 is not a net width from 2 to 16384"),
    (lambda f: icosphere.net_picture(64.0), TypeError, "width must be a whole number, not float"),
    (lambda f: icosphere.load_picture(f / "none.png"), OSError, "cannot read the picture '"),
    (lambda f: icosphere.load_picture(f), OSError, "cannot read the picture '"),
    (lambda f: icosphere.load_picture(__file__), OSError, "cannot read the picture '"),
    (lambda f: icosphere.load_picture(None), TypeError, "path must be a path"),
])
def test_picture_errors(folder, call, error, message):
    with pytest.raises(error) as raised:
        call(folder)
    assert str(raised.value).startswith(message) and "\n" not in str(raised.value)
