// How alike the triangles of a sphere are, as a markdown table: for each frequency, the ratio of
// the largest to the smallest triangle area and of the longest to the shortest edge, and the
// largest angle, for our frequency build, for our level build where ν = 2^n, and for three.js's
// IcosahedronGeometry(1, ν - 1) at the same triangle count (run with node as a black box, through
// bench/icosphere_peers.mjs, when three.js is installed in NPM_DIR).
// Usage: shape_quality [NPM_DIR [ν ...]]
#include "geometry/FrequencyGenerator.h"
#include "geometry/IcosphereGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef ICOSPHERE_PEERS_JS
#error "ICOSPHERE_PEERS_JS is set by the build"
#endif

using namespace icosphere;

namespace {

struct Shape {
    double areaLow = INFINITY, areaHigh = 0, edgeLow = INFINITY, edgeHigh = 0, angleHigh = 0;
    bool measured = false;

    // One triangle of three positions, 9 floats.
    void add(const float* p)
    {
        double e[3][3], length[3];
        for (int i = 0; i < 3; ++i) {
            for (int a = 0; a < 3; ++a) e[i][a] = double(p[3 * ((i + 1) % 3) + a]) - p[3 * i + a];
            length[i] = std::sqrt(e[i][0] * e[i][0] + e[i][1] * e[i][1] + e[i][2] * e[i][2]);
            edgeLow = std::min(edgeLow, length[i]);
            edgeHigh = std::max(edgeHigh, length[i]);
        }
        const double n[3] = {e[0][1] * e[2][2] - e[0][2] * e[2][1], e[0][2] * e[2][0] - e[0][0] * e[2][2],
                             e[0][0] * e[2][1] - e[0][1] * e[2][0]};
        const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
        areaLow = std::min(areaLow, area);
        areaHigh = std::max(areaHigh, area);
        // The angle at corner i lies between the edges to its two neighbours.
        for (int i = 0; i < 3; ++i) {
            const double* to = e[i];
            const double* from = e[(i + 2) % 3];
            const double dot = -(to[0] * from[0] + to[1] * from[1] + to[2] * from[2]) / (length[i] * length[(i + 2) % 3]);
            angleHigh = std::max(angleHigh, std::acos(std::max(-1.0, std::min(1.0, dot))) * 180 / M_PI);
        }
        measured = true;
    }

    std::string cells() const
    {
        if (!measured) return "| | |";
        char text[96];
        std::snprintf(text, sizeof text, "%.3f | %.3f | %.1f", areaHigh / areaLow, edgeHigh / edgeLow, angleHigh);
        return text;
    }
};

template <typename Generator> Shape shapeOf(Generator generator)
{
    Shape shape;
    std::vector<FlatTriangle> batch(4096);
    while (size_t got = generator.next(batch.data(), batch.size()))
        for (size_t i = 0; i < got; ++i) {
            float p[9];
            for (int k = 0; k < 3; ++k) std::copy(batch[i].vertex[k].position, batch[i].vertex[k].position + 3, p + 3 * k);
            shape.add(p);
        }
    return shape;
}

Shape threeShape(const std::string& npm, int frequency)
{
    Shape shape;
    if (npm.empty()) return shape;
    const std::string command = "node '" ICOSPHERE_PEERS_JS "' '" + npm + "' three-frequency " +
                                std::to_string(frequency) + " 0 --positions";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return shape;
    float p[9];
    while (std::fread(p, sizeof p, 1, pipe) == 1) shape.add(p);
    pclose(pipe);
    return shape;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string npm = argc > 1 ? argv[1] : "";
    std::vector<int> frequencies;
    for (int i = 2; i < argc; ++i) frequencies.push_back(std::atoi(argv[i]));
    if (frequencies.empty()) frequencies = {2, 3, 5, 7, 16, 64, 100, 256, 1024};
    // three.js holds its whole mesh in JavaScript arrays; above this it takes gigabytes.
    const int LARGEST_PEER = 256;

    std::printf("| ν | triangles | ours: area ratio | edge ratio | largest angle | level at ν = 2^n: area ratio | "
                "edge ratio | largest angle | three.js: area ratio | edge ratio | largest angle |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int nu : frequencies) {
        const Shape ours = shapeOf(FrequencyFlatGenerator(1.0f, nu));
        Shape level;
        if ((nu & (nu - 1)) == 0) {
            int n = 0;
            while ((1 << n) < nu) ++n;
            level = shapeOf(FlatGenerator(1.0f, n));
        }
        const Shape three = nu <= LARGEST_PEER ? threeShape(npm, nu) : Shape();
        std::printf("| %d | %llu | %s | %s | %s |\n", nu, 20ull * unsigned(nu) * unsigned(nu), ours.cells().c_str(),
                    level.cells().c_str(), three.cells().c_str());
        std::fflush(stdout);
    }
    return 0;
}
