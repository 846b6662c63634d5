// What every writer states about the mesh, and the mesh's records turned to the file's axes.
#pragma once

#include "export/ByteWriter.h"
#include "export/MeshSource.h"
#include "export/MeshWriters.h"

#include <charconv>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>

namespace icosphere {

namespace Export {

// "Icosphere: subdivision 3, flat, radius 1, 1280 triangles" ("frequency 7" for a sphere asked by
// frequency): one line, without its newline.
inline std::string describeMesh(const MeshInfo& mesh)
{
    char radius[32];
    char* end = std::to_chars(radius, radius + sizeof radius, mesh.radius).ptr;
    const std::string asked = mesh.frequency > 0 ? "frequency " + std::to_string(mesh.frequency)
                                                 : "subdivision " + std::to_string(mesh.subdivision);
    return "Icosphere: " + asked + ", " + (mesh.smooth ? "smooth" : "flat") +
           ", radius " + std::string(radius, size_t(end - radius)) + ", " + std::to_string(mesh.triangleCount) +
           " triangles";
}

// -v, but +0 for either zero, so that no "-0" appears in a text file where the mesh has 0.
inline float negated(float v) { return 0.0f - v; }

// A vector of the mesh in the file's axes.
inline void orient(const float* v, UpAxis up, float* out)
{
    if (up == UpAxis::Y) {
        const float x = v[0], y = v[1], z = v[2];
        out[0] = x;
        out[1] = z;
        out[2] = negated(y);
    } else {
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
    }
}

// A record in the file's axes; with tFromBottom, t counted from the picture's bottom row.
inline void orientRecord(const float* record, UpAxis up, bool tFromBottom, float* out)
{
    orient(record, up, out);
    orient(record + 3, up, out + 3);
    out[6] = record[6];
    out[7] = tFromBottom ? 1.0f - record[7] : record[7];
}

// count records in the file's axes to out, little-endian, as orientRecord turns each.
inline void storeRecords(const float* records, size_t count, UpAxis up, bool tFromBottom, char* out)
{
    for (size_t i = 0; i < count; ++i, records += RECORD_FLOATS, out += 4 * RECORD_FLOATS) {
        float r[RECORD_FLOATS];
        orientRecord(records, up, tFromBottom, r);
        ByteWriter::storeFloats32LE(out, r, RECORD_FLOATS);
    }
}

// Records read at a time: a section's batch unit (1024 flat triangles), whose few pages stay in
// the nearest cache while they are turned into the file's bytes.
constexpr size_t BATCH_RECORDS = ByteWriter::BATCH_ITEMS;
constexpr size_t BATCH_TRIANGLES = BATCH_RECORDS / 3;

// Calls use(records, n) for the records of items first .. first + count - 1 of the mesh, n items
// at a time, `perItem` records an item (3 for a flat triangle's own vertices).
template <typename Use> void forRecords(const MeshSource& mesh, std::uint64_t first, size_t count, size_t perItem, Use use)
{
    const size_t most = BATCH_RECORDS / perItem;
    const std::unique_ptr<float[]> r(new float[BATCH_RECORDS * RECORD_FLOATS]);   // uninitialised: each batch is written whole
    for (size_t done = 0; done < count; done += most) {
        const size_t n = count - done < most ? count - done : most;
        mesh.vertices((first + done) * perItem, n * perItem, r.get());
        use(static_cast<const float*>(r.get()), n);
    }
}

// The same for triangles, 3 vertex numbers each.
template <typename Use> void forTriangles(const MeshSource& mesh, std::uint64_t first, size_t count, Use use)
{
    const std::unique_ptr<std::uint32_t[]> t(new std::uint32_t[3 * BATCH_TRIANGLES]);
    for (size_t done = 0; done < count; done += BATCH_TRIANGLES) {
        const size_t n = count - done < BATCH_TRIANGLES ? count - done : BATCH_TRIANGLES;
        mesh.triangles(first + done, n, t.get());
        use(static_cast<const std::uint32_t*>(t.get()), n);
    }
}

// Every record of the mesh in the file's axes, as little-endian floats. (Out of line: the type of
// a lambda in an inline function would be a symbol of the library outside its namespace.)
bool writeRecordSection(ByteWriter& w, const MeshSource& mesh, UpAxis up, bool tFromBottom);

// Every record of the mesh in the file's axes, with t counted from the bottom, as text:
// store(p, r) writes the text of the record r (RECORD_FLOATS floats), at most recordBytes, from p
// and returns its end. (A template, instantiated by the writers' own functions: see above.)
template <typename Store>
bool writeTextRecords(ByteWriter& w, const MeshSource& mesh, UpAxis up, size_t recordBytes, Store store)
{
    return w.section(mesh.info().vertexCount, recordBytes, [&](std::uint64_t first, size_t n, char* to) {
        char* p = to;
        forRecords(mesh, first, n, 1, [&](const float* records, size_t m) {
            for (size_t i = 0; i < m; ++i, records += RECORD_FLOATS) {
                float r[RECORD_FLOATS];
                orientRecord(records, up, true, r);
                p = store(p, r);
            }
        });
        return size_t(p - to);
    }, ByteWriter::TEXT_BATCH_BYTES);
}

// Every triangle of the mesh as text: store(p, t) writes the text of the triangle of vertex
// numbers t[0], t[1], t[2], at most triangleBytes, from p and returns its end.
template <typename Store> bool writeTextTriangles(ByteWriter& w, const MeshSource& mesh, size_t triangleBytes, Store store)
{
    return w.section(mesh.info().triangleCount, triangleBytes, [&](std::uint64_t first, size_t n, char* to) {
        char* p = to;
        forTriangles(mesh, first, n, [&](const std::uint32_t* index, size_t m) {
            for (size_t f = 0; f < m; ++f, index += 3) p = store(p, index);
        });
        return size_t(p - to);
    }, ByteWriter::TEXT_BATCH_BYTES);
}

// count numbers to out as text, each after `separator` but the first; returns the end.
template <typename T> char* storeNumbers(char* out, const T* values, int count, char separator = ' ')
{
    for (int k = 0; k < count; ++k) {
        if (k) *out++ = separator;
        out = ByteWriter::storeText(out, values[k]);
    }
    return out;
}

// Floats through the texts of the thread's recent ones (export/FloatText.h).
char* storeFloats(char* out, const float* values, int count, char separator);
template <> inline char* storeNumbers(char* out, const float* values, int count, char separator)
{
    return storeFloats(out, values, count, separator);
}

// Three floats as storeNumbers writes them, copied whole where they are the last three this did in
// this thread (a flat mesh's normal, in its triangle's three vertices in turn): 48 bytes from out,
// the text and scratch.
char* storeRepeated(char* out, const float* values);

// A vertex number in decimal, through the thread's last one (export/FloatText.h): MAX_NUMBER bytes
// from out, the text and scratch.
char* storeIndex(char* out, std::uint64_t v);

// The longest text of count numbers with their separators.
constexpr size_t numbersBytes(int count) { return size_t(count) * (ByteWriter::MAX_NUMBER + 1); }

// A word's characters to out, without its terminating zero; returns the end.
inline char* storeWord(char* out, const char* word)
{
    const size_t n = std::strlen(word);
    std::memcpy(out, word, n);
    return out + n;
}

// The bounds in the file's axes: exact, since turning the axes only moves and negates numbers.
inline void orientBounds(const MeshInfo& mesh, UpAxis up, float lo[3], float hi[3])
{
    if (up == UpAxis::Y) {
        lo[0] = mesh.lo[0], hi[0] = mesh.hi[0];
        lo[1] = mesh.lo[2], hi[1] = mesh.hi[2];
        lo[2] = negated(mesh.hi[1]), hi[2] = negated(mesh.lo[1]);
    } else {
        for (int k = 0; k < 3; ++k) lo[k] = mesh.lo[k], hi[k] = mesh.hi[k];
    }
}

}  // namespace Export

}  // namespace icosphere
