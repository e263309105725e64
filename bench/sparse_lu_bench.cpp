// The sparse LU on the banded system of a column with two unknowns per stage
// (200 stages): one analysis, then refactorisation and solve many times, as
// the Newton steps of a column solve use it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "services/zmth.h"

namespace {

struct Banded {
    std::int64_t n = 0;
    std::vector<double> a;
    std::vector<std::int16_t> row, col;

    void add(int i, int j, double v) {
        row.push_back(static_cast<std::int16_t>(i));
        col.push_back(static_cast<std::int16_t>(j));
        a.push_back(v);
    }
    std::int64_t nz() const { return static_cast<std::int64_t>(a.size()); }
};

// Liquid and vapour flow of each stage, coupled to the stages above and below.
Banded column(int stages, double shift) {
    Banded m;
    m.n = 2 * stages;
    for (int s = 1; s <= stages; ++s) {
        const int l = 2 * s - 1, v = 2 * s;
        m.add(l, l, 4.0 + shift + 0.01 * s);
        m.add(l, v, -1.0);
        m.add(v, l, 1.0 + shift);
        m.add(v, v, -3.0);
        if (s > 1) { m.add(l, v - 2, -0.5); m.add(v, l - 2, 0.25); }
        if (s < stages) { m.add(l, l + 2, -0.7); m.add(v, v + 2, 0.3 * shift); }
    }
    return m;
}

struct Arrays {
    std::int64_t licn, lirn;
    std::vector<double> a, w, rhs;
    std::vector<std::int16_t> irn, icn;
    std::vector<std::int64_t> ikeep, iw;
    std::int64_t iflag = 0;

    explicit Arrays(const Banded& m)
        : licn(4 * m.nz()), lirn(2 * m.nz()), a(static_cast<std::size_t>(licn)),
          w(static_cast<std::size_t>(m.n)), rhs(static_cast<std::size_t>(m.n)),
          irn(static_cast<std::size_t>(lirn)), icn(static_cast<std::size_t>(licn)),
          ikeep(static_cast<std::size_t>(5 * m.n)), iw(static_cast<std::size_t>(8 * m.n)) {}

    void analyse(const Banded& m) {
        std::copy(m.a.begin(), m.a.end(), a.begin());
        std::copy(m.row.begin(), m.row.end(), irn.begin());
        std::copy(m.col.begin(), m.col.end(), icn.begin());
        const std::int64_t nz = m.nz();
        ZMTH_MA28AD(m.n, nz, a.data(), licn, irn.data(), lirn, icn.data(), 0.1, ikeep.data(),
                    iw.data(), w.data(), iflag);
    }
    void refactor_and_solve(const Banded& m) {
        std::copy(m.a.begin(), m.a.end(), a.begin());
        const std::int64_t nz = m.nz();
        ZMTH_MA28BD(m.n, nz, a.data(), licn, m.row.data(), m.col.data(), icn.data(), ikeep.data(),
                    iw.data(), w.data(), iflag);
        std::fill(rhs.begin(), rhs.end(), 1.0);
        const std::int64_t mtype = 1;
        ZMTH_MA28CD(m.n, a.data(), licn, icn.data(), ikeep.data(), rhs.data(), w.data(), mtype);
    }
};

void BM_Analyse(benchmark::State& state) {
    const Banded m = column(200, 0.0);
    Arrays arrays(m);
    for (auto _ : state) {
        arrays.analyse(m);
        benchmark::DoNotOptimize(arrays.iflag);
    }
    if (arrays.iflag != 0) state.SkipWithError("the analysis failed");
}
BENCHMARK(BM_Analyse);

void BM_RefactorAndSolve(benchmark::State& state) {
    const Banded first = column(200, 0.0);
    const Banded later[] = {column(200, 0.5), column(200, 1.0)};
    Arrays arrays(first);
    arrays.analyse(first);
    if (arrays.iflag != 0) state.SkipWithError("the analysis failed");
    std::size_t k = 0;
    for (auto _ : state) {
        arrays.refactor_and_solve(later[k++ % 2]);
        benchmark::DoNotOptimize(arrays.rhs.data());
    }
    if (arrays.iflag != 0) state.SkipWithError("a refactorisation failed");
}
BENCHMARK(BM_RefactorAndSolve);

void BM_Solve(benchmark::State& state) {
    const Banded m = column(200, 0.0);
    Arrays arrays(m);
    arrays.analyse(m);
    for (auto _ : state) {
        std::fill(arrays.rhs.begin(), arrays.rhs.end(), 1.0);
        const std::int64_t mtype = 1;
        ZMTH_MA28CD(m.n, arrays.a.data(), arrays.licn, arrays.icn.data(), arrays.ikeep.data(),
                    arrays.rhs.data(), arrays.w.data(), mtype);
        benchmark::DoNotOptimize(arrays.rhs.data());
    }
}
BENCHMARK(BM_Solve);

}  // namespace
