// The general sparse solver and its residual check against a dense LU.
#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "services/zmth.h"
#include "support/engine_test.h"

namespace {

using ducol::test::EngineTest;

// The work arrays laid out as a caller lays them out: the right-hand side at
// the start of the real work, the values at its end; the row and column
// numbers after the first LRW * K / 4 integer words, the caller's own N words
// 2 N before them.
struct SolverWork {
    std::int64_t n, nz;
    std::int64_t sizes[2];
    std::vector<double> rw;
    std::vector<std::int64_t> iw;
    std::int64_t ierr = 99;

    SolverWork(std::int64_t n_, std::int64_t nz_, std::int64_t lrw, std::int64_t quarters)
        : n(n_), nz(nz_), sizes{lrw, quarters}, rw(static_cast<std::size_t>(lrw)),
          iw(static_cast<std::size_t>(lrw * quarters / 4 + 2 * nz_)) {
        ducol::ZmthSpopt2Block& o = ZMTH_SPOPT2;
        o.values = lrw - nz;
        o.rows = lrw * quarters / 4;
        o.columns = o.rows + nz;
        o.rhs = 1;
        o.caller_words = o.rows - 2 * n;
    }

    // A x = b for the dense matrix d, given entry by entry (column-major,
    // zeros left out).
    Eigen::VectorXd solve(const Eigen::MatrixXd& d, const Eigen::VectorXd& b, std::int64_t mode) {
        const ducol::ZmthSpopt2Block& o = ZMTH_SPOPT2;
        std::int64_t k = 0;
        for (Eigen::Index j = 0; j < d.cols(); ++j)
            for (Eigen::Index i = 0; i < d.rows(); ++i) {
                if (d(i, j) == 0.0) continue;
                iw[static_cast<std::size_t>(o.rows - 1 + k)] = i + 1;
                iw[static_cast<std::size_t>(o.columns - 1 + k)] = j + 1;
                rw[static_cast<std::size_t>(o.values - 1 + k)] = d(i, j);
                ++k;
            }
        EXPECT_EQ(k, nz);
        for (std::int64_t i = 0; i < n; ++i) rw[static_cast<std::size_t>(o.rhs - 1 + i)] = b(i);
        ZMTH_SPOPT2.mode = mode;
        ZMTH_CONTRL(iw.data(), rw.data(), sizes, n, nz, ierr);
        Eigen::VectorXd x(n);
        if (ierr < 0) return x.setConstant(NAN);
        for (std::int64_t i = 0; i < n; ++i) x(i) = rw[static_cast<std::size_t>(o.solution - 1 + i)];
        return x;
    }

    void residual(double& znorm, double& zratio) {
        const ducol::ZmthSpopt2Block& o = ZMTH_SPOPT2;
        ZMTH_RESID(n, &iw[static_cast<std::size_t>(o.column_starts - 1)],
                   &iw[static_cast<std::size_t>(o.sorted_rows - 1)],
                   &rw[static_cast<std::size_t>(o.values - 1)],
                   &rw[static_cast<std::size_t>(o.solution - 1)],
                   &rw[static_cast<std::size_t>(o.rhs - 1)], znorm, zratio);
    }
};

Eigen::MatrixXd banded(int stages, double shift) {
    const int n = 2 * stages;
    Eigen::MatrixXd d = Eigen::MatrixXd::Zero(n, n);
    for (int s = 0; s < stages; ++s) {
        const int l = 2 * s, v = 2 * s + 1;
        d(l, l) = 0.0;                 // a zero diagonal: the pivot is found off it
        d(l, v) = -1.0 - shift;
        d(v, l) = 2.0 + 0.1 * s;
        d(v, v) = 3.0;
        if (s > 0) { d(l, v - 2) = 0.5; d(v, l - 2) = -0.25; }
        if (s + 1 < stages) d(l, l + 2) = 0.75;
    }
    return d;
}

std::int64_t nonzeros(const Eigen::MatrixXd& d) { return (d.array() != 0.0).count(); }

class SparseSolver : public EngineTest {};

TEST_F(SparseSolver, SolvesAnalysesOnceAndRefactorises) {
    const Eigen::MatrixXd d = banded(8, 0.0);
    const std::int64_t n = d.rows(), nz = nonzeros(d);
    SolverWork work(n, nz, nz + 2 * n + 40, 8);
    const std::vector<std::int64_t> caller(static_cast<std::size_t>(n), 777);
    std::copy(caller.begin(), caller.end(), work.iw.begin() + ZMTH_SPOPT2.caller_words - 1);
    const Eigen::VectorXd b = Eigen::VectorXd::LinSpaced(n, -1.0, 3.0);

    struct Step { const char* what; Eigen::MatrixXd d; std::int64_t mode, ierr; };
    // The same count of entries, one of them elsewhere.
    Eigen::MatrixXd other_pattern = banded(8, 0.5);
    other_pattern(0, n - 1) = 0.125;
    other_pattern(n - 1, n - 4) = 0.0;
    const Step steps[] = {
        {"analysis", d, ducol::kSparseAnalyse, ducol::kSparseOk},
        {"refactorisation with new values", banded(8, 2.0), ducol::kSparseRefactorise, ducol::kSparseOk},
        {"a pattern that the analysis does not fit", other_pattern, ducol::kSparseRefactorise,
         ducol::kSparseAnalysedAfresh},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        SolverWork& w = work;
        ASSERT_EQ(nonzeros(s.d), nz);
        const Eigen::VectorXd x = w.solve(s.d, b, s.mode);
        EXPECT_EQ(w.ierr, s.ierr);
        EXPECT_LT((x - s.d.fullPivLu().solve(b)).norm(), 1e-12 * x.norm());
        double znorm = -1.0, zratio = -1.0;
        w.residual(znorm, zratio);
        EXPECT_LT(znorm, 1e-13);
        EXPECT_LT(zratio, 1e-13);
        EXPECT_EQ(std::vector<std::int64_t>(w.iw.begin() + ZMTH_SPOPT2.caller_words - 1,
                                            w.iw.begin() + ZMTH_SPOPT2.caller_words - 1 + n),
                  caller);
    }
}

TEST_F(SparseSolver, FailuresAreNegativeWithALine) {
    ZMTH_SPOPT2.message_unit.unit = ducol::engine::kDiagnosticUnit;
    Eigen::MatrixXd singular(2, 2);
    singular << 1.0, 2.0, 2.0, 4.0;
    Eigen::MatrixXd empty_column(2, 2);
    empty_column << 1.0, 0.0, 2.0, 0.0;
    const Eigen::VectorXd b = Eigen::VectorXd::Ones(2);

    SolverWork numerical(2, 4, 40, 4);
    numerical.solve(singular, b, ducol::kSparseAnalyse);
    EXPECT_EQ(numerical.ierr, ducol::kSparseNumericallySingular);
    SolverWork structural(2, 2, 40, 4);
    structural.solve(empty_column, b, ducol::kSparseAnalyse);
    EXPECT_EQ(structural.ierr, ducol::kSparseStructurallySingular);

    SolverWork index(2, 4, 40, 4);
    index.iw[static_cast<std::size_t>(ZMTH_SPOPT2.rows - 1)] = 3;
    ZMTH_CONTRL(index.iw.data(), index.rw.data(), index.sizes, index.n, index.nz, index.ierr);
    EXPECT_EQ(index.ierr, ducol::kSparseIndexOutOfRange);

    // The values would overlap the solution.
    SolverWork tight(2, 4, 4 + 2 * 2 - 1, 4);
    tight.solve(singular, b, ducol::kSparseAnalyse);
    EXPECT_EQ(tight.ierr, ducol::kSparseWorkTooShort);

    ASSERT_EQ(diagnostic_lines().size(), 4u);
    EXPECT_NE(diagnostic_lines()[0].find("IERR = -5"), std::string::npos);
}

}  // namespace
