// Writers of an icosphere into the files 3D tools open: Wavefront OBJ (+ its material library),
// PLY (binary little-endian or ASCII) and binary glTF 2.0. They write to a stream and own no file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace icosphere {

class Icosphere;

namespace Export {

// Every writer keeps the mesh's vertex order and triangles as they are: counter-clockwise seen from
// outside. Texture coordinates: glTF's origin is the picture's top-left corner, as the mesh's
// (t = 0 is the first row), so glTF takes t as it is; OBJ and PLY count from the bottom-left
// corner and get 1 - t. Each returns false when the stream has failed, with what was written up
// to then in it; the caller decides what to do with a partial file.

// Wavefront OBJ: one v, vt and vn line per vertex, then one "f a/a/a b/b/b c/c/c" line per
// triangle, 1-based, using the one material of `materialLibrary` (a file name written as given,
// normally the .mtl beside the .obj).
bool writeObj(const Icosphere& mesh, const std::string& materialLibrary, std::ostream& out);

// The material library an OBJ names: one material whose diffuse map is `textureFile`.
bool writeMtl(const std::string& textureFile, std::ostream& out);

// PLY: vertices of float x, y, z, nx, ny, nz, s, t; faces as a uchar count (3) and uint indices.
// Binary little-endian, or text when ascii is true.
bool writePly(const Icosphere& mesh, bool ascii, std::ostream& out);

// Binary glTF 2.0 (.glb): one node and mesh with POSITION (exact min and max), NORMAL and
// TEXCOORD_0 interleaved in one buffer view, unsigned int indices, and a metal-free PBR material
// whose base colour texture is `png`, the bytes of a PNG file embedded in the binary chunk.
// `generator` names the program in asset.generator.
bool writeGlb(const Icosphere& mesh, const std::vector<unsigned char>& png, const std::string& generator,
              std::ostream& out);

// Name of the one material of the OBJ and glb files.
extern const char* const MATERIAL_NAME;

}  // namespace Export

}  // namespace icosphere
