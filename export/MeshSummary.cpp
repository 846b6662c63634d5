// The record section that glb and binary PLY share, and the text formats' floats.
#include "export/MeshSummary.h"

namespace icosphere {

namespace Export {

namespace {

// A table for each thread that formats numbers: a section's batches run in several.
thread_local ShortestFloats recentTexts;
thread_local CountingDecimal vertexNumbers;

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
