// The hot geodetic arithmetic of map matching and the horizon: distances,
// directions and the projection of a position onto a link shape.

#include <benchmark/benchmark.h>

#include "Common/CMGeoCalc.h"
#include "Common/CMLine.h"
#include "Common/CMPoint.h"

namespace {

// Builds a saw-toothed line: longitude grows steadily while latitude climbs for seven vertices and
// drops back, so vertex 6 is at 39.0018 and vertex 7 at 39.0 again. Height rises by 1 per vertex.
CMLine MakeLine(int nVertices)
{
    CMLine line;
    for (int i = 0; i < nVertices; ++i)
        line.addPoint(116.0 + 0.0005 * i, 39.0 + 0.0003 * (i % 7), 40.0 + i);
    return line;
}

void BM_CalcSphericalDistance(benchmark::State& state)
{
    const OGRPoint a(116.0, 39.0);
    const OGRPoint b(116.01, 39.005);
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcSphericalDistance(a, b));
}
BENCHMARK(BM_CalcSphericalDistance);

void BM_CMPointDistance(benchmark::State& state)
{
    // The same two coordinates as in the spherical distance benchmark, so the two times can be
    // compared directly.
    const CMPoint a(116.0, 39.0);
    const CMPoint b(116.01, 39.005);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.Distance(b));
}
BENCHMARK(BM_CMPointDistance);

void BM_CalManhattanDisFast(benchmark::State& state)
{
    const OGRPoint a(116.0, 39.0);
    const OGRPoint b(116.01, 39.005);
    for (auto _ : state)
        benchmark::DoNotOptimize(CalManhattanDisFast(a, b));
}
BENCHMARK(BM_CalManhattanDisFast);

void BM_CalcAngle(benchmark::State& state)
{
    const CMPoint a(116.0, 39.0);
    const CMPoint b(116.01, 39.005);
    // Times the pair of calls together, the angle and its conversion to the NDS form.
    for (auto _ : state)
        benchmark::DoNotOptimize(ToNDSAngle(CalcAngle(a, b)));
}
BENCHMARK(BM_CalcAngle);

void BM_GetNextPoint(benchmark::State& state)
{
    const CMPoint a(116.0, 39.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(GetNextPoint(a, 30.0, 250.0));
}
BENCHMARK(BM_GetNextPoint);

void BM_LineProject(benchmark::State& state)
{
    const CMLine line = MakeLine(static_cast<int>(state.range(0)));
    // The longitude is that of vertex n/2: for 16 vertices 116.004, the middle of the line. For 2
    // vertices it is 116.0005, the last vertex, so that case projects near the line's end.
    const CMPoint p(116.0 + 0.0005 * state.range(0) / 2, 39.0005);
    CMPoint q;
    for (auto _ : state)
        benchmark::DoNotOptimize(line.Project(p, q));
}
BENCHMARK(BM_LineProject)->Arg(2)->Arg(16)->Arg(128);

void BM_LineLength(benchmark::State& state)
{
    const CMLine line = MakeLine(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(line.GetLength());
}
BENCHMARK(BM_LineLength)->Arg(16)->Arg(128);

}  // namespace
