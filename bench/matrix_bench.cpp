// Cost per call of the general and the affine 4x4 inverse, beside a plain 4x4 product as baseline.
#include "bench/ProcessFigures.h"
#include "math/Matrices.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace icosphere;

namespace {

// Enough distinct inputs that no result can be folded, few enough to stay in L1.
const size_t COUNT = 256;

std::vector<Matrix4> affineInputs()
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> angle(-180, 180), offset(-10, 10), factor(0.5f, 2);
    std::vector<Matrix4> v(COUNT);
    for (Matrix4& m : v)
        m.scale(factor(engine), factor(engine), factor(engine))
            .rotate(angle(engine), 0.6f, 0, 0.8f)
            .rotateX(angle(engine))
            .translate(offset(engine), offset(engine), offset(engine));
    return v;
}

// The same matrices with a projective bottom row, so that nothing about them is special.
std::vector<Matrix4> generalInputs()
{
    std::vector<Matrix4> v = affineInputs();
    for (Matrix4& m : v)
    {
        m[3] = 0.1f;
        m[7] = -0.2f;
        m[11] = 0.3f;
        m[15] = 2;
    }
    return v;
}

void BM_Product(benchmark::State& state)
{
    const std::vector<Matrix4> a = affineInputs(), b = generalInputs();
    size_t i = 0;
    for (auto _ : state)
    {
        Matrix4 p = a[i] * b[i];
        benchmark::DoNotOptimize(p);
        i = (i + 1) % COUNT;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Product);

void BM_InvertGeneral(benchmark::State& state)
{
    const std::vector<Matrix4> inputs = generalInputs();
    // A singular input would take the early way out to the identity.
    for (const Matrix4& m : inputs)
        if (std::fabs(m.getDeterminant()) <= 0.001f)
            state.SkipWithError("singular input");
    size_t i = 0;
    for (auto _ : state)
    {
        Matrix4 m = inputs[i];
        m.invertGeneral();
        benchmark::DoNotOptimize(m);
        i = (i + 1) % COUNT;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvertGeneral);

void BM_InvertAffine(benchmark::State& state)
{
    const std::vector<Matrix4> inputs = affineInputs();
    size_t i = 0;
    for (auto _ : state)
    {
        Matrix4 m = inputs[i];
        m.invertAffine();
        benchmark::DoNotOptimize(m);
        i = (i + 1) % COUNT;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvertAffine);

} // namespace

int main(int argc, char** argv) { return benchsupport::runPinned(argc, argv, 1); }
