// The Python module icosphere: the meshes of the generator, the exporter and the pictures as numpy
// arrays over C++ buffers (nothing copied on the way), the GIL released while the C++ works.
#include "app/export/ExportOptions.h"
#include "app/export/ExportRun.h"
#include "export/MeshSource.h"
#include "export/MeshSummary.h"
#include "export/Parallel.h"
#include "export/StreamedMesh.h"
#include "export/Weld.h"
#include "geometry/IcosahedronNet.h"
#include "geometry/Icosphere.h"
#include "image/Picture.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <sys/mman.h>

#include <atomic>
#include <cmath>
#include <exception>
#include <thread>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;
using namespace icosphere;

namespace {

const int DEFAULT_LEVEL = ExportOptions().level;

// ---- Arguments: one message for each wrong one, TypeError for a wrong kind, ValueError for a wrong value.

std::string typeName(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")); }

std::string reprOf(py::handle value) { return py::repr(value); }

bool isBool(py::handle value)
{
    if (PyBool_Check(value.ptr())) return true;
    // numpy's own bool, as a comparison of arrays gives it.
    return typeName(value) == "bool_";
}

bool flagArgument(py::handle value, const char* name)
{
    if (!isBool(value)) throw py::type_error(std::string(name) + " must be True or False, not " + typeName(value));
    return value.cast<bool>();
}

// A whole number (int or numpy integer, not bool or float) from low to high.
int wholeArgument(py::handle value, const char* name, const char* what, long low, long high)
{
    if (isBool(value) || !PyIndex_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be a whole number, not " + typeName(value));
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) throw py::error_already_set();
    int overflow = 0;
    const long v = PyLong_AsLongAndOverflow(number.ptr(), &overflow);
    if (overflow || v < low || v > high)
        throw py::value_error(std::string(name) + " " + reprOf(number) + " is not " + what + " from " +
                              cli::rangeText(low, high));
    return int(v);
}

std::string textArgument(py::handle value, const char* name)
{
    if (!py::isinstance<py::str>(value)) throw py::type_error(std::string(name) + " must be a str, not " + typeName(value));
    return value.cast<std::string>();
}

// The sphere asked for: a level, or a frequency in its place (then level is -1).
struct Asked {
    int level = -1;
    int frequency = 0;
    // The arcs each edge of the icosahedron is cut into.
    std::uint64_t arcs() const { return frequency > 0 ? std::uint64_t(frequency) : std::uint64_t(1) << level; }
};

// By level or frequency; the default level when neither is given.
Asked askedArgument(py::handle level, py::handle frequency)
{
    Asked asked;
    if (!frequency.is_none()) {
        if (!level.is_none()) throw py::value_error("give level or frequency, not both");
        asked.frequency = wholeArgument(frequency, "frequency", "a frequency", 1, ExportOptions::MAX_FREQUENCY);
    } else if (level.is_none()) {
        asked.level = DEFAULT_LEVEL;
    } else {
        asked.level = wholeArgument(level, "level", "a subdivision level", 0, ExportOptions::MAX_LEVEL);
    }
    return asked;
}

float radiusArgument(py::handle value)
{
    if (isBool(value) || !(PyFloat_Check(value.ptr()) || PyIndex_Check(value.ptr()) || typeName(value).rfind("float", 0) == 0))
        throw py::type_error("radius must be a real number, not " + typeName(value));
    double r = PyFloat_AsDouble(value.ptr());
    if (r == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();   // an int beyond any double: no finite radius either
        r = HUGE_VAL;
    }
    if (!(r > 0) || !(r <= std::numeric_limits<float>::max()))
        throw py::value_error("radius " + reprOf(value) + " is not a positive finite number");
    return float(r);
}

bool equirectArgument(py::handle value)
{
    const std::string mapping = textArgument(value, "mapping");
    if (mapping != "net" && mapping != "equirect")
        throw py::value_error("mapping " + reprOf(value) + " is not 'net' or 'equirect'");
    return mapping == "equirect";
}

Export::UpAxis upArgument(py::handle value)
{
    const std::string up = textArgument(value, "up");
    if (up != "y" && up != "z") throw py::value_error("up " + reprOf(value) + " is not 'y' or 'z'");
    return up == "y" ? Export::UpAxis::Y : Export::UpAxis::Z;
}

[[noreturn]] void raiseOSError(const std::string& message)
{
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
}

// A path as the file system takes it: str, bytes or os.PathLike.
std::string pathArgument(py::handle value, const char* name)
{
    if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) && !py::hasattr(value, "__fspath__"))
        throw py::type_error(std::string(name) + " must be a path (str, bytes or os.PathLike), not " + typeName(value));
    const std::string path = py::bytes(py::module_::import("os").attr("fsencode")(value));
    if (path.find('\0') != std::string::npos) throw py::value_error(std::string(name) + " must not hold a null byte");
    return path;
}

// ---- Arrays over C++ buffers.

// Storage of the arrays, freed by the array that views it.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Buffer = std::unique_ptr<T[], Free>;

// Room for count values. A large buffer is asked for in transparent huge pages, as numpy asks for
// its own arrays: a fault then brings in 2 MB instead of 4 kB, where faults cost more than the mesh.
template <typename T> Buffer<T> allocate(std::uint64_t count)
{
    const size_t HUGE_PAGE = size_t(2) << 20;
    if (count > std::numeric_limits<size_t>::max() / sizeof(T) - HUGE_PAGE) throw std::bad_alloc();
    const size_t bytes = size_t(count) * sizeof(T);
    void* p = nullptr;
    if (bytes >= 2 * HUGE_PAGE) {
        const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        p = std::aligned_alloc(HUGE_PAGE, rounded);
#ifdef MADV_HUGEPAGE
        if (p) madvise(p, rounded, MADV_HUGEPAGE);   // advice only: without it the pages are small
#endif
    } else {
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p) throw std::bad_alloc();
    return Buffer<T>(static_cast<T*>(p));
}

// A read-only (rows, columns) array viewing `data`, which the array owns through a capsule as its base.
template <typename T> py::array ownedArray(Buffer<T> data, size_t rows, size_t columns)
{
    T* raw = data.get();
    py::capsule owner(raw, [](void* p) { std::free(p); });
    data.release();
    py::array_t<T> array({rows, columns}, {columns * sizeof(T), sizeof(T)}, raw, owner);
    py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return std::move(array);
}

// The mesh's arrays in the layout numpy users take: one array per attribute, with room for
// `room` vertices and `triangleRoom` triangles.
struct MeshBuffers {
    Buffer<float> positions, normals, uvs;
    Buffer<std::uint32_t> triangles;
    std::uint64_t vertexCount = 0, triangleCount = 0;
    std::uint64_t room = 0, triangleRoom = 0;
    std::string summary;
};

// Records read at a time: whole flat triangles, so that a flat source makes them in place.
constexpr size_t BATCH = 3 * 1024;
// From this many vertices on, a mesh is made in the writers' threads.
constexpr std::uint64_t PARALLEL_VERTICES = std::uint64_t(1) << 16;

// part(first, n) over items 0 .. count - 1, in batches of `batch` items, in the writers' threads
// when `parallel`. Each thread takes the next batch left as it finishes one, so that a thread the
// system holds back (the machine is shared) delays the mesh by a batch, not by its share.
template <typename Part> void inBatches(std::uint64_t count, std::uint64_t batch, bool parallel, Part part)
{
    const std::uint64_t batches = (count + batch - 1) / batch;
    std::atomic<std::uint64_t> next{0};
    const auto run = [&] {
        for (std::uint64_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < batches;) {
            const std::uint64_t first = b * batch;
            part(first, size_t(std::min(batch, count - first)));
        }
    };
    if (!parallel) run();
    else Export::inParts(Export::workerThreads(), [&](unsigned, std::uint64_t, std::uint64_t) { run(); });
}

// Arrays with room for that many vertices and triangles; with `touched`, every page of them written
// once, in the writers' threads.
MeshBuffers allocateMesh(std::uint64_t vertices, std::uint64_t triangles, bool touched)
{
    MeshBuffers out;
    out.room = vertices;
    out.triangleRoom = triangles;
    out.positions = allocate<float>(3 * vertices);
    out.normals = allocate<float>(3 * vertices);
    out.uvs = allocate<float>(2 * vertices);
    out.triangles = allocate<std::uint32_t>(3 * triangles);
    if (!touched) return out;
    const std::pair<void*, std::uint64_t> arrays[4] = {{out.positions.get(), 12 * vertices},
                                                        {out.normals.get(), 12 * vertices},
                                                        {out.uvs.get(), 8 * vertices},
                                                        {out.triangles.get(), 12 * triangles}};
    const std::uint64_t PAGE = 4096, CHUNK = std::uint64_t(1) << 21;
    for (const auto& array : arrays)
        inBatches(array.second, CHUNK, true, [&](std::uint64_t first, size_t n) {
            for (std::uint64_t b = first; b < first + n; b += PAGE) static_cast<volatile char*>(array.first)[b] = 0;
        });
    return out;
}

// The source's records and triangles into separate arrays, positions and normals in the axes
// `up` names, as the writers turn them; texture coordinates as the mesh has them. Into `out` when
// it has room for them, else into new arrays.
MeshBuffers readMesh(const Export::MeshSource& source, Export::UpAxis up, MeshBuffers out = MeshBuffers())
{
    const Export::MeshInfo& info = source.info();
    if (out.room < info.vertexCount || out.triangleRoom < info.triangleCount)
        out = allocateMesh(info.vertexCount, info.triangleCount, false);
    out.vertexCount = info.vertexCount;
    out.triangleCount = info.triangleCount;
    out.summary = Export::describeMesh(info);
    float* positions = out.positions.get();
    float* normals = out.normals.get();
    float* uvs = out.uvs.get();
    std::uint32_t* triangles = out.triangles.get();
    // A small mesh is made on the calling thread alone, so that Python threads making many of them
    // each keep to their own core.
    const bool parallel = out.vertexCount >= PARALLEL_VERTICES;
    inBatches(out.vertexCount, BATCH, parallel, [&](std::uint64_t first, size_t n) {
        float records[BATCH * Export::RECORD_FLOATS];
        source.vertices(first, n, records);
        const float* r = records;
        for (size_t i = 0; i < n; ++i, r += Export::RECORD_FLOATS) {
            const std::uint64_t k = first + i;
            Export::orient(r, up, positions + 3 * k);
            Export::orient(r + 3, up, normals + 3 * k);
            uvs[2 * k] = r[6];
            uvs[2 * k + 1] = r[7];
        }
    });
    inBatches(out.triangleCount, BATCH, parallel, [&](std::uint64_t first, size_t n) {
        source.triangles(first, n, triangles + 3 * first);
    });
    return out;
}

// The mesh the arguments ask for, from the generators the exporter streams its files from: the
// flat one triangle by triangle, the smooth one welded as a file holds it or with the records its
// class repeats (a frequency's repeats none); a smooth mesh takes the longitude map only whole, so
// it is built in memory.
MeshBuffers buildMesh(float radius, Asked asked, bool smooth, bool equirect, bool welded, Export::UpAxis up)
{
    const bool byFrequency = asked.frequency > 0;
    if (smooth && equirect) {
        const Icosphere sphere = byFrequency ? Icosphere::withFrequency(radius, asked.frequency, true)
                                             : Icosphere(radius, asked.level, true);
        return readMesh(Export::exportedMesh(sphere, true, welded), up);
    }
    const auto smoothStream = [&] {
        return byFrequency ? std::make_unique<Export::SmoothStream>(radius, Export::Frequency{asked.frequency})
                           : std::make_unique<Export::SmoothStream>(radius, asked.level, welded);
    };
    if (smooth) {
        // A large mesh waits longer for its pages than for its records: they are brought in while
        // the generator makes the levels below, in room for a few more vertices than the points of
        // the net (10 v^2 + 11 v + 1 for v arcs an edge; a level's repeats, 0.33% at level 10,
        // come on top).
        const std::uint64_t v = asked.arcs(), points = 10 * v * v + 11 * v + 1;
        if (points < PARALLEL_VERTICES) return readMesh(*smoothStream(), up);
        MeshBuffers room;
        std::exception_ptr failed;
        std::thread pages([&] {
            try {
                room = allocateMesh(points + points / 100, 20 * v * v, true);
            } catch (...) {
                failed = std::current_exception();
            }
        });
        std::unique_ptr<Export::SmoothStream> stream;
        try {
            stream = smoothStream();
        } catch (...) {
            pages.join();
            throw;
        }
        pages.join();
        if (failed) std::rethrow_exception(failed);
        return readMesh(*stream, up, std::move(room));
    }
    if (byFrequency) return readMesh(Export::FlatStream(radius, Export::Frequency{asked.frequency}, equirect), up);
    return readMesh(Export::FlatStream(radius, asked.level, equirect), up);
}

// What mesh() returns: the arrays, each the owner of its buffer, and what it was built as.
struct Mesh {
    py::array positions, normals, uvs, triangles;
    py::object level;   // None when asked by frequency
    int frequency = 0;
    float radius = 1;
    bool smooth = false, welded = false;
    std::string mapping, up, summary;
    std::uint64_t vertexCount = 0, triangleCount = 0;
};

Mesh mesh(py::object level, py::object frequency, py::object radius, py::object smooth, py::object mapping,
          py::object up, py::object welded)
{
    Mesh m;
    const Asked asked = askedArgument(level, frequency);
    m.level = asked.frequency > 0 ? py::object(py::none()) : py::object(py::int_(asked.level));
    m.frequency = int(asked.arcs());
    m.radius = radiusArgument(radius);
    m.smooth = flagArgument(smooth, "smooth");
    const bool equirect = equirectArgument(mapping);
    const Export::UpAxis axis = upArgument(up);
    m.welded = flagArgument(welded, "welded");
    m.mapping = equirect ? "equirect" : "net";
    m.up = axis == Export::UpAxis::Y ? "y" : "z";
    MeshBuffers b;
    {
        py::gil_scoped_release unlocked;
        b = buildMesh(m.radius, asked, m.smooth, equirect, m.welded, axis);
    }
    m.vertexCount = b.vertexCount;
    m.triangleCount = b.triangleCount;
    m.summary = b.summary;
    m.positions = ownedArray(std::move(b.positions), b.vertexCount, 3);
    m.normals = ownedArray(std::move(b.normals), b.vertexCount, 3);
    m.uvs = ownedArray(std::move(b.uvs), b.vertexCount, 2);
    m.triangles = ownedArray(std::move(b.triangles), b.triangleCount, 3);
    return m;
}

// ---- The export, through the exporter's own command line and run.

// The exporter's line without its program's name and its pointer to --help.
std::string optionMessage(std::string line)
{
    while (!line.empty() && line.back() == '\n') line.pop_back();
    const std::string prefix = std::string(EXPORT_PROGRAM) + ": ";
    const std::string help = std::string(" (see ") + EXPORT_PROGRAM + " --help)";
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    if (line.size() >= help.size() && line.compare(line.size() - help.size(), help.size(), help) == 0)
        line.erase(line.size() - help.size());
    return line;
}

void exportMesh(py::object path, py::object level, py::object frequency, py::object radius, py::object smooth,
                py::object mapping, py::object up, py::object texture, py::object textureSize, py::object format,
                py::object ascii)
{
    const std::string output = pathArgument(path, "path");
    const Asked asked = askedArgument(level, frequency);
    std::ostringstream radiusText;
    radiusText.precision(9);
    radiusText << radiusArgument(radius);
    std::vector<std::string> args = {EXPORT_PROGRAM, "--output=" + output,
                                     asked.frequency > 0 ? "--frequency=" + std::to_string(asked.frequency)
                                                         : "--level=" + std::to_string(asked.level),
                                     "--radius=" + radiusText.str()};
    if (flagArgument(smooth, "smooth")) args.push_back("--smooth");
    if (equirectArgument(mapping)) args.push_back("--mapping=equirect");
    if (!up.is_none()) args.push_back(upArgument(up) == Export::UpAxis::Y ? "--up=y" : "--up=z");
    if (!texture.is_none()) args.push_back("--texture=" + pathArgument(texture, "texture"));
    if (!textureSize.is_none())
        args.push_back("--texture-size=" + std::to_string(wholeArgument(textureSize, "texture_size", "a net width",
                                                                         ExportOptions::MIN_TEXTURE_SIZE,
                                                                         ExportOptions::MAX_TEXTURE_SIZE)));
    if (!format.is_none()) args.push_back("--format=" + textArgument(format, "format"));
    if (flagArgument(ascii, "ascii")) args.push_back("--ascii");

    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    ExportOptions options;
    std::ostringstream out, err;
    if (parseExportOptions(int(argv.size()), argv.data(), options, out, err)) throw py::value_error(optionMessage(err.str()));

    ExportResult result;
    {
        py::gil_scoped_release unlocked;
        result = runExport(options, nullptr);
    }
    if (result.outOfMemory) throw std::bad_alloc();
    if (!result.ok) raiseOSError(result.error);
}

// ---- Pictures.

// A picture's pixels as a (height, width, channels) uint8 array that owns them.
py::array pictureArray(std::unique_ptr<Image::Picture> picture)
{
    const size_t h = size_t(picture->getHeight()), w = size_t(picture->getWidth()), c = size_t(picture->getChannels());
    const unsigned char* pixels = picture->getPixels();
    py::capsule owner(picture.get(), [](void* p) { delete static_cast<Image::Picture*>(p); });
    picture.release();
    return py::array_t<unsigned char>({h, w, c}, {w * c, c, size_t(1)}, pixels, owner);
}

py::array netPicture(py::object width)
{
    const int w = wholeArgument(width, "width", "a net width", ExportOptions::MIN_TEXTURE_SIZE, ExportOptions::MAX_TEXTURE_SIZE);
    std::unique_ptr<Image::Picture> picture;
    {
        py::gil_scoped_release unlocked;
        picture = std::make_unique<Image::Picture>(w, w / 2, 3, drawIcosahedronNet(w, w / 2));
    }
    return pictureArray(std::move(picture));
}

py::array loadPicture(py::object path)
{
    const std::string file = pathArgument(path, "path");
    auto picture = std::make_unique<Image::Picture>();
    bool loaded;
    {
        py::gil_scoped_release unlocked;
        loaded = picture->load(file.c_str());
    }
    if (!loaded) raiseOSError("cannot read the picture '" + file + "': " + picture->getError());
    return pictureArray(std::move(picture));
}

}  // namespace

PYBIND11_MODULE(icosphere, m)
{
    // Exhausted memory in any call is the exporter's "out of memory", never an abort.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            PyErr_SetString(PyExc_MemoryError, "out of memory");
        }
    });
    // Each docstring starts with the signature in Python's terms, not pybind11's "object".
    py::options options;
    options.disable_function_signatures();
    m.doc() = "Icospheres as numpy arrays: the icosphere project's generator, file writers and pictures.";
    m.attr("__version__") = EXPORT_VERSION;
    m.attr("MAX_LEVEL") = ExportOptions::MAX_LEVEL;

    py::class_<Mesh>(m, "Mesh", R"(An icosphere's arrays, made by icosphere.mesh().

Each array is read-only and owns the C++ buffer it views (its base), so it lives on after the Mesh.
Vertex k has positions[k], normals[k] and uvs[k]; the triangles are counter-clockwise seen from
outside.

Attributes:
    positions: (vertex_count, 3) float32
    normals: (vertex_count, 3) float32, unit length
    uvs: (vertex_count, 2) float32, texture coordinates (s, t) with t = 0 on the picture's top row
        (glTF's convention; OBJ and PLY files hold 1 - t)
    triangles: (triangle_count, 3) uint32, vertex numbers
    vertex_count, triangle_count: int
    level: the level asked for, None when asked by frequency
    frequency: the arcs each edge of the icosahedron is cut into (2**level for a level)
    summary: the line every exported file states about the mesh)")
        .def_readonly("positions", &Mesh::positions)
        .def_readonly("normals", &Mesh::normals)
        .def_readonly("uvs", &Mesh::uvs)
        .def_readonly("triangles", &Mesh::triangles)
        .def_readonly("level", &Mesh::level)
        .def_readonly("frequency", &Mesh::frequency)
        .def_readonly("radius", &Mesh::radius)
        .def_readonly("smooth", &Mesh::smooth)
        .def_readonly("welded", &Mesh::welded)
        .def_readonly("mapping", &Mesh::mapping)
        .def_readonly("up", &Mesh::up)
        .def_readonly("summary", &Mesh::summary)
        .def_readonly("vertex_count", &Mesh::vertexCount)
        .def_readonly("triangle_count", &Mesh::triangleCount)
        .def("__repr__", [](const Mesh& self) {
            return "<icosphere.Mesh " + self.summary + ", " + std::to_string(self.vertexCount) + " vertices>";
        });

    m.def("mesh", &mesh, py::arg("level") = py::none(), py::kw_only(), py::arg("frequency") = py::none(),
          py::arg("radius") = 1.0, py::arg("smooth") = false, py::arg("mapping") = "net", py::arg("up") = "y",
          py::arg("welded") = false,
          R"(mesh(level=3, *, frequency=None, radius=1.0, smooth=False, mapping="net", up="y", welded=False) -> Mesh

Builds an icosphere: the icosahedron subdivided `level` times (0 to 10), or with each edge cut
into `frequency` equal arcs and each face into frequency**2 triangles (1 to 2048; level n is
frequency 2**n). Give one of them.

smooth: shared vertices with the sphere's normals; else every triangle has three vertices of its
    own carrying its face normal (60 * frequency**2 vertices).
mapping: "net" lays the texture template's icosahedron net on the faces; "equirect" gives
    longitude-latitude coordinates for a world map (north up, u wrapping past 1 at the seam).
up: "y" puts the poles on +y, the front towards +z, as glTF, OBJ and PLY files from
    icosphere-export have them; "z" keeps the mesh's own axes (poles on z), as STL files.
welded: for a smooth mesh, the weld the exporter writes: the few records that repeat another in
    every attribute merged (a frequency's smooth mesh has none). Without it the vertices are the
    viewer's own.
The GIL is released while the mesh is built. Raises TypeError or ValueError for a bad argument,
MemoryError when memory runs out.)");

    m.def("export", &exportMesh, py::arg("path"), py::arg("level") = py::none(), py::kw_only(),
          py::arg("frequency") = py::none(), py::arg("radius") = 1.0, py::arg("smooth") = false,
          py::arg("mapping") = "net", py::arg("up") = py::none(), py::arg("texture") = py::none(),
          py::arg("texture_size") = py::none(), py::arg("format") = py::none(), py::arg("ascii") = false,
          R"(export(path, level=3, *, frequency=None, radius=1.0, smooth=False, mapping="net", up=None, texture=None, texture_size=None, format=None, ascii=False) -> None

Writes the icosphere to `path` exactly as icosphere-export does: Wavefront OBJ (with its .mtl and
texture beside it), PLY, STL or binary glTF (.glb), the format told by the extension or `format`
("obj", "ply", "stl", "glb"). The mesh is generated as it is written and never held whole (but
a smooth longitude-map mesh). Every file is written whole before any replaces what was there: on
failure no existing file is changed.

up: None for the format's convention (y, but z for STL), else "y" or "z".
texture: a PNG, JPEG or BMP picture in place of the drawn net; texture_size: the drawn net's width.
ascii: PLY or STL as text.

The GIL is released while it works. Raises ValueError with the exporter's message for a bad
argument or combination, OSError with its message when a file cannot be read or written,
MemoryError when memory runs out.)");

    m.def("net_picture", &netPicture, py::arg("width"),
          R"(net_picture(width) -> numpy.ndarray

The texture template: the icosahedron net the "net" mapping lays on the faces, drawn width by
width // 2 pixels (width 2 to 16384), as a (height, width, 3) uint8 array, red, green, blue, first
row on top. At width 2048 it is the viewer's template.)");

    m.def("load_picture", &loadPicture, py::arg("path"),
          R"(load_picture(path) -> numpy.ndarray

Reads a PNG, JPEG or BMP file (told by its bytes) as a (height, width, channels) uint8 array, first
row on top, a JPEG turned upright by its EXIF orientation; channels as the file has them (3 for
RGB, 4 with alpha). Raises OSError with the reason when the file cannot be read.)");
}
