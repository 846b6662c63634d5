"""Icospheres as numpy arrays: the icosphere project's generator, file writers and pictures."""

import os
from typing import Literal, Optional, Union

import numpy as np
import numpy.typing as npt

__version__: str
MAX_LEVEL: int

_Path = Union[str, bytes, os.PathLike]

class Mesh:
    """An icosphere's arrays, made by mesh(); each read-only array owns its buffer (its base)."""
    positions: npt.NDArray[np.float32]   # (vertex_count, 3)
    normals: npt.NDArray[np.float32]     # (vertex_count, 3), unit length
    uvs: npt.NDArray[np.float32]         # (vertex_count, 2), t = 0 on the picture's top row
    triangles: npt.NDArray[np.uint32]    # (triangle_count, 3), counter-clockwise seen from outside
    level: Optional[int]                 # None when asked by frequency
    frequency: int                       # arcs an edge of the icosahedron is cut into: 2**level for a level
    radius: float
    smooth: bool
    welded: bool
    mapping: str
    up: str
    summary: str
    vertex_count: int
    triangle_count: int

def mesh(level: Optional[int] = None, *, frequency: Optional[int] = None, radius: float = 1.0,
         smooth: bool = False, mapping: Literal["net", "equirect"] = "net", up: Literal["y", "z"] = "y",
         welded: bool = False) -> Mesh:
    """The icosahedron subdivided `level` times (0 to 10, default 3) or cut at `frequency` (1 to 2048)."""
    ...

def export(path: _Path, level: Optional[int] = None, *, frequency: Optional[int] = None, radius: float = 1.0,
           smooth: bool = False, mapping: Literal["net", "equirect"] = "net",
           up: Optional[Literal["y", "z"]] = None, texture: Optional[_Path] = None,
           texture_size: Optional[int] = None, format: Optional[Literal["obj", "ply", "stl", "glb"]] = None,
           ascii: bool = False) -> None:
    """Writes the icosphere to `path` as icosphere-export does; ValueError, OSError or MemoryError on failure."""
    ...

def net_picture(width: int) -> npt.NDArray[np.uint8]:
    """The texture template, (width // 2, width, 3) uint8, first row on top."""
    ...

def load_picture(path: _Path) -> npt.NDArray[np.uint8]:
    """A PNG, JPEG or BMP file as (height, width, channels) uint8, upright; OSError when unreadable."""
    ...
