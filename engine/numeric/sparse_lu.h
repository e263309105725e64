// The sparse LU that stands behind the service's sparse entries: triplet
// lists compressed by column, and one factorisation object over the KLU
// library, kept between calls in a store keyed by an address of the caller's.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <klu.h>

namespace ducol::engine::numeric {

// A square matrix in compressed columns, indices from 0, rows sorted within
// each column, duplicates summed.
struct CompressedColumns {
    int n = 0;
    std::vector<int> starts;     // n + 1
    std::vector<int> rows;
    std::vector<double> values;
};

enum class Compression { ok, duplicates, index_out_of_range };

// Compresses the pattern of NZ triplets whose row and column numbers (from 1)
// are rows[k], cols[k]; slot[k] receives the position of triplet k.
template <class Index>
Compression compress(int n, std::int64_t nz, const Index* rows, const Index* cols,
                     CompressedColumns& out, std::vector<std::int64_t>& slot);

// Sums the triplet values into out.values through the slots.
void gather(const std::vector<std::int64_t>& slot, const double* values, CompressedColumns& out);

// The position of (row, col) (from 0) in the pattern, -1 when it is not there.
std::int64_t find_entry(const CompressedColumns& m, int row, int col);

enum class LuResult { ok, structurally_singular, numerically_singular, unstable_pivot, out_of_memory };

class SparseLu {
public:
    SparseLu();
    ~SparseLu();
    SparseLu(const SparseLu&) = delete;
    SparseLu& operator=(const SparseLu&) = delete;

    // Analyses and factorises. A diagonal entry stays pivot while it is at
    // least `threshold` times the largest entry of its column.
    LuResult factor(CompressedColumns matrix, double threshold, bool block_triangular);
    // Factorises new values of the same pattern with the pivot sequence of
    // the last factor(); a pivot below 1e-4 of the largest entry of its
    // column makes the result unstable and the object unusable.
    LuResult refactor(const std::vector<double>& values);
    // Solves A x = b (or A' x = b) in place; false when the object is unusable.
    bool solve(double* b, bool transpose);
    // The largest ratio over the columns of the largest factor entry to the
    // largest matrix entry.
    double growth();

    const CompressedColumns& matrix() const { return a_; }
    // Whether `m` has the pattern of the factorised matrix.
    bool same_pattern(const CompressedColumns& m) const {
        return m.n == a_.n && m.starts == a_.starts && m.rows == a_.rows;
    }
    bool usable() const { return usable_; }
    int order() const { return a_.n; }

private:
    LuResult check_pivots(double floor);
    void release();

    CompressedColumns a_;
    std::vector<double> column_max_;
    klu_common common_;
    klu_symbolic* symbolic_ = nullptr;
    klu_numeric* numeric_ = nullptr;
    bool usable_ = false;
};

// Factor objects keyed by the address of a caller's array. A serial number
// written into the caller's array identifies the object as well, so that an
// array that was overwritten or reused for something else is not mistaken
// for the owner of the factors.
class FactorStore {
public:
    struct Entry {
        std::int64_t serial;
        std::unique_ptr<SparseLu> lu;
    };

    // Releases the object kept for `key`, if any.
    void release(const void* key) { entries_.erase(key); }
    // Keeps `lu` for `key` and returns its serial number.
    std::int64_t keep(const void* key, std::unique_ptr<SparseLu> lu);
    // The object kept for `key` when its serial number is `serial`.
    SparseLu* find(const void* key, std::int64_t serial);
    // The object kept for `key`, whatever its serial number.
    SparseLu* find(const void* key);
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::map<const void*, Entry> entries_;
    std::int64_t next_serial_ = 0x5eed0000;
};

// One line on a unit of the engine; nothing when the unit is 0 or below.
void report_line(std::int32_t unit, const std::string& line);

}  // namespace ducol::engine::numeric
