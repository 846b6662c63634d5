# Reads back what an exported file holds of its texture, with Python's own JSON reader and Pillow.
#   texture_probe.py glb FILE.glb OUT   writes the embedded picture's bytes to OUT; prints its
#                                         mimeType and the material's name
#   texture_probe.py corners PICTURE     prints the colour (R, G, B, W or ?) of the quadrant about
#                                         each corner, in the order top left, top right, bottom left,
#                                         bottom right, as the stored rows show them, then the EXIF
#                                         orientation (1 when there is none)
import json
import struct
import sys

from PIL import Image


def glb(path, out):
    data = open(path, 'rb').read()
    magic, version, length = struct.unpack_from('<III', data, 0)
    assert magic == 0x46546C67 and version == 2 and length == len(data)
    json_length, json_type = struct.unpack_from('<II', data, 12)
    gltf = json.loads(data[20:20 + json_length])
    bin_start = 20 + json_length + 8
    image = gltf['images'][0]
    view = gltf['bufferViews'][image['bufferView']]
    start = bin_start + view.get('byteOffset', 0)
    open(out, 'wb').write(data[start:start + view['byteLength']])
    print(image['mimeType'], gltf['materials'][0]['name'])


def colour(pixel):
    r, g, b = pixel[:3]
    high, low = (lambda c: c > 200), (lambda c: c < 55)
    if high(r) and high(g) and high(b):
        return 'W'
    for name, (x, y, z) in (('R', (r, g, b)), ('G', (g, r, b)), ('B', (b, r, g))):
        if high(x) and low(y) and low(z):
            return name
    return '?'


def corners(path):
    picture = Image.open(path)
    orientation = picture.getexif().get(0x0112, 1)
    picture = picture.convert('RGB')
    w, h = picture.size
    points = [(w // 4, h // 4), (w * 3 // 4, h // 4), (w // 4, h * 3 // 4), (w * 3 // 4, h * 3 // 4)]
    print(''.join(colour(picture.getpixel(p)) for p in points), orientation)


if sys.argv[1] == 'glb':
    glb(sys.argv[2], sys.argv[3])
else:
    corners(sys.argv[2])
