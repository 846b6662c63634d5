// Writers of a mesh into the files 3D tools open: Wavefront OBJ (+ its material library), PLY
// and STL (binary little-endian or ASCII) and binary glTF 2.0. They write to a stream and own no
// file; what they write comes from a MeshSource (export/MeshSource.h), read in parts as they go.
#pragma once

#include "MeshSource.h"  // relative, so that the <icosphere/export/...> form compiles too

#include <cstddef>
#include <ostream>
#include <string>

namespace icosphere {

namespace Export {

// The axis the mesh's poles lie on in the file. The mesh is built with its poles on z and its
// front, the view the viewer starts with, towards -y.
enum class UpAxis {
    // Poles on +y and the front towards +z: (x, y, z) is written (x, z, -y). glTF's axes, and
    // what OBJ readers, three.js and Blender's glTF and OBJ imports expect.
    Y,
    // The mesh's own axes, as slicers and Blender's STL import expect.
    Z,
};

// The material of the icosahedron net; a picture given as the texture is named after its file.
extern const char* const NET_MATERIAL;

// What a file holds beside the mesh. Each writer reads the fields it names.
struct FileSettings {
    UpAxis up = UpAxis::Y;
    bool ascii = false;                       // PLY, STL: text instead of binary
    // Written as given, each as one word on its line: no space or control character (a reader
    // would take a part of the name, or a line of its own).
    std::string materialName = NET_MATERIAL;  // OBJ, MTL, glb
    std::string materialLibrary;              // OBJ: the .mtl file it names
    std::string textureFile;                  // MTL: map_Kd; PLY: "comment TextureFile", none when ""
    // glb: the picture file embedded, its bytes and their type ("image/png" or "image/jpeg").
    const unsigned char* picture = nullptr;
    std::size_t pictureSize = 0;
    std::string pictureType = "image/png";
    bool repeatS = false;                     // glb: the picture wraps around in s (a longitude map)
    std::string generator = "icosphere";      // glb: asset.generator
};

// Every writer keeps the mesh's vertex order and triangles as they are: counter-clockwise seen from
// outside. Texture coordinates: glTF's origin is the picture's top-left corner, as the mesh's
// (t = 0 is the first row), so glTF takes t as it is; OBJ and PLY count from the bottom-left
// corner and get 1 - t. Each returns false when the stream has failed (or the mesh does not fit
// the format), with what was written up to then in it; the caller decides what to do with a
// partial file.

// Wavefront OBJ: one v, vt and vn line for each vertex in turn, then one "f a/a/a b/b/b c/c/c"
// line per triangle, 1-based, using the one material of settings.materialLibrary.
bool writeObj(const MeshSource& mesh, const FileSettings& settings, std::ostream& out);

// The material library an OBJ names: one material whose diffuse map is settings.textureFile.
bool writeMtl(const FileSettings& settings, std::ostream& out);

// PLY: vertices of float x, y, z, nx, ny, nz, s, t; faces as a uchar count (3) and uint indices;
// with a texture file, MeshLab's "comment TextureFile NAME" before the elements.
bool writePly(const MeshSource& mesh, const FileSettings& settings, std::ostream& out);

// STL: one facet per triangle with its face normal (the flat normal also for a smooth mesh,
// whose vertex normals STL cannot hold). Binary: an 80-byte header that does not start with
// "solid", the facet count, 50 bytes a facet.
bool writeStl(const MeshSource& mesh, const FileSettings& settings, std::ostream& out);

// Binary glTF 2.0 (.glb): one node and mesh with POSITION (exact min and max), NORMAL and
// TEXCOORD_0 interleaved in one buffer view, unsigned int indices, and a metal-free PBR material
// whose base colour texture is the picture embedded in the binary chunk.
bool writeGlb(const MeshSource& mesh, const FileSettings& settings, std::ostream& out);

}  // namespace Export

}  // namespace icosphere
