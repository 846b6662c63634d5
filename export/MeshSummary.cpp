// The record section that glb and binary PLY share, and the text formats' floats.
#include "export/MeshSummary.h"

#include <cstring>

namespace icosphere {

namespace Export {

namespace {

// A table for each thread that formats numbers: a section's batches run in several.
thread_local ShortestFloats recentTexts;
thread_local CountingDecimal vertexNumbers;

// The last three floats storeRepeated wrote in this thread, and their text.
struct LastThree {
    std::uint32_t bits[3] = {0, 0, 0};
    int length = 0;   // 0: none yet
    char text[3 * (FLOAT_TEXT_BYTES + 1) + 16] = {};
};
thread_local LastThree lastNormal;

}  // namespace

char* storeFloats(char* out, const float* values, int count, char separator)
{
    ShortestFloats& texts = recentTexts;
    for (int k = 0; k < count; ++k) {
        if (k) *out++ = separator;
        out = texts.store(out, values[k]);
    }
    return out;
}

char* storeRepeated(char* out, const float* values)
{
    LastThree& last = lastNormal;
    std::uint32_t bits[3];
    std::memcpy(bits, values, sizeof bits);
    if (last.length == 0 || std::memcmp(bits, last.bits, sizeof bits) != 0) {
        char* end = storeFloats(last.text, values, 3, ' ');
        last.length = int(end - last.text);
        std::memcpy(last.bits, bits, sizeof bits);
    }
    std::memcpy(out, last.text, 48);
    return out + last.length;
}

char* storeIndex(char* out, std::uint64_t v)
{
    return vertexNumbers.store(out, v);
}

bool writeRecordSection(ByteWriter& w, const MeshSource& mesh, UpAxis up, bool tFromBottom)
{
    const size_t RECORD_BYTES = 4 * RECORD_FLOATS;
    return w.section(mesh.info().vertexCount, RECORD_BYTES, [&](std::uint64_t first, size_t n, char* out) {
        forRecords(mesh, first, n, 1, [&](const float* r, size_t m) {
            storeRecords(r, m, up, tFromBottom, out);
            out += RECORD_BYTES * m;
        });
        return RECORD_BYTES * n;
    });
}

}  // namespace Export

}  // namespace icosphere
