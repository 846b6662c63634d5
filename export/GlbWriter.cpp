// Binary glTF 2.0: a JSON chunk describing one textured mesh, then one binary chunk holding the
// interleaved vertex records, the indices and the picture, each part at a 4-byte boundary.
#include "export/MeshWriters.h"

#include "export/ByteWriter.h"
#include "export/MeshSummary.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace icosphere {

namespace Export {

namespace {

// Numbers the glTF format fixes.
const std::uint32_t GLB_MAGIC = 0x46546C67;       // "glTF"
const std::uint32_t GLB_VERSION = 2;
const std::uint32_t CHUNK_JSON = 0x4E4F534A;      // "JSON"
const std::uint32_t CHUNK_BIN = 0x004E4942;       // "BIN\0"
const int GLB_HEADER_BYTES = 12, CHUNK_HEADER_BYTES = 8;
const int FLOAT = 5126, UNSIGNED_INT = 5125;      // accessor component types
const int ARRAY_BUFFER = 34962, ELEMENT_ARRAY_BUFFER = 34963;
const int LINEAR = 9729, LINEAR_MIPMAP_LINEAR = 9987, CLAMP_TO_EDGE = 33071, REPEAT = 10497;
const int RECORD_BYTES = RECORD_FLOATS * 4;

std::uint64_t padded4(std::uint64_t n) { return (n + 3) / 4 * 4; }

class Json {
public:
    Json& operator<<(const char* s)
    {
        text += s;
        return *this;
    }
    Json& operator<<(const std::string& s)
    {
        // Control characters, quotes and backslashes escaped; everything else is UTF-8 as given.
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                text += '\\';
                text += char(c);
            } else if (c < 0x20) {
                static const char HEX[] = "0123456789abcdef";
                text += "\\u00";
                text += HEX[c >> 4];
                text += HEX[c & 15];
            } else {
                text += char(c);
            }
        }
        return *this;
    }
    Json& operator<<(std::uint64_t n) { return number(n); }
    Json& operator<<(int n) { return number(n); }
    // A float as the shortest double that reads back as exactly its value, so that a reader in
    // double or in single precision compares it equal to the data.
    Json& operator<<(float f) { return number(double(f)); }

    std::string text;

private:
    template <typename T> Json& number(T value)
    {
        char digits[32];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
        return *this;
    }
};

}  // namespace

bool writeGlb(const MeshSource& mesh, const FileSettings& settings, std::ostream& out)
{
    const MeshInfo& info = mesh.info();
    const std::uint64_t count = info.vertexCount;
    const std::uint64_t indexCount = 3 * info.triangleCount;
    const std::uint64_t vertexBytes = count * RECORD_BYTES, indexBytes = indexCount * 4;
    const std::uint64_t binBytes = vertexBytes + indexBytes + settings.pictureSize;
    // The source knows the exact bounds before the first record, as POSITION requires them here.
    float lo[3], hi[3];
    orientBounds(info, settings.up, lo, hi);

    Json j;
    j << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"" << settings.generator << "\"},"
      << "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"icosphere\",\"mesh\":0}],"
      << "\"meshes\":[{\"name\":\"icosphere\",\"primitives\":[{\"attributes\":"
      << "{\"POSITION\":0,\"NORMAL\":1,\"TEXCOORD_0\":2},\"indices\":3,\"material\":0,\"mode\":4}]}],"
      << "\"materials\":[{\"name\":\"" << settings.materialName << "\",\"pbrMetallicRoughness\":"
      << "{\"baseColorTexture\":{\"index\":0},\"metallicFactor\":0,\"roughnessFactor\":1}}],"
      << "\"textures\":[{\"sampler\":0,\"source\":0}],"
      // The net's edges are clamped, not repeated; a longitude map goes on around the sphere.
      << "\"samplers\":[{\"magFilter\":" << LINEAR << ",\"minFilter\":" << LINEAR_MIPMAP_LINEAR
      << ",\"wrapS\":" << (settings.repeatS ? REPEAT : CLAMP_TO_EDGE) << ",\"wrapT\":" << CLAMP_TO_EDGE << "}],"
      << "\"images\":[{\"bufferView\":2,\"mimeType\":\"" << settings.pictureType << "\"}],"
      << "\"accessors\":["
      << "{\"bufferView\":0,\"byteOffset\":0,\"componentType\":" << FLOAT << ",\"count\":" << count
      << ",\"type\":\"VEC3\",\"min\":[" << lo[0] << "," << lo[1] << "," << lo[2] << "],\"max\":[" << hi[0] << ","
      << hi[1] << "," << hi[2] << "]},"
      << "{\"bufferView\":0,\"byteOffset\":12,\"componentType\":" << FLOAT << ",\"count\":" << count
      << ",\"type\":\"VEC3\"},"
      << "{\"bufferView\":0,\"byteOffset\":24,\"componentType\":" << FLOAT << ",\"count\":" << count
      << ",\"type\":\"VEC2\"},"
      << "{\"bufferView\":1,\"byteOffset\":0,\"componentType\":" << UNSIGNED_INT << ",\"count\":" << indexCount
      << ",\"type\":\"SCALAR\"}],"
      << "\"bufferViews\":["
      << "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" << vertexBytes << ",\"byteStride\":" << RECORD_BYTES
      << ",\"target\":" << ARRAY_BUFFER << "},"
      << "{\"buffer\":0,\"byteOffset\":" << vertexBytes << ",\"byteLength\":" << indexBytes
      << ",\"target\":" << ELEMENT_ARRAY_BUFFER << "},"
      << "{\"buffer\":0,\"byteOffset\":" << vertexBytes + indexBytes << ",\"byteLength\":"
      << std::uint64_t(settings.pictureSize) << "}],"
      << "\"buffers\":[{\"byteLength\":" << binBytes << "}]}";

    // Chunks end on 4-byte boundaries: JSON padded with spaces, binary data with zeros.
    const std::uint64_t jsonBytes = padded4(j.text.size());
    const std::uint64_t binChunkBytes = padded4(binBytes);
    const std::uint64_t total = GLB_HEADER_BYTES + CHUNK_HEADER_BYTES + jsonBytes + CHUNK_HEADER_BYTES + binChunkBytes;
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        out.setstate(std::ios::failbit);  // the file's length field cannot hold it
        return false;
    }
    j.text.resize(jsonBytes, ' ');

    ByteWriter w(out);
    w.uint32LE(GLB_MAGIC);
    w.uint32LE(GLB_VERSION);
    w.uint32LE(std::uint32_t(total));
    w.uint32LE(std::uint32_t(jsonBytes));
    w.uint32LE(CHUNK_JSON);
    w.text(j.text);
    w.uint32LE(std::uint32_t(binChunkBytes));
    w.uint32LE(CHUNK_BIN);
    writeRecordSection(w, mesh, settings.up, false);
    w.section(info.triangleCount, 12, [&](std::uint64_t first, size_t n, char* to) {
        forTriangles(mesh, first, n, [&](const std::uint32_t* index, size_t m) {
            for (size_t i = 0; i < 3 * m; ++i, to += 4) ByteWriter::storeUint32LE(to, index[i]);
        });
        return 12 * n;
    });
    w.text(std::string_view(reinterpret_cast<const char*>(settings.picture), settings.pictureSize));
    w.zeros(binChunkBytes - binBytes);
    return w.finish();
}

}  // namespace Export

}  // namespace icosphere
