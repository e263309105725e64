// 1-based, column-major views over caller-owned arrays.
//
// Arrays reach a routine as bare pointers. The first lines of a routine wrap
// them in these views, which index from 1 as the stage and component numbers
// do and store column by column like the callers' arrays. A view owns
// nothing. Indices are checked when the library is built without NDEBUG.
#pragma once

#include <cassert>
#include <cstdint>

namespace ducol {

using Index = std::int64_t;

// A vector of n elements; element i is p[i - 1]. n is what the caller
// declared; a view of unknown length takes n = -1 and is not checked.
template <class T>
class Vec {
public:
    Vec() = default;
    Vec(T* p, Index n = -1) : p_(p), n_(n) {}

    T& operator()(Index i) const {
        assert(p_ != nullptr && i >= 1 && (n_ < 0 || i <= n_));
        return p_[i - 1];
    }
    // The address of element i, for handing a slice on to another routine.
    T* at(Index i) const { assert(i >= 1); return p_ + (i - 1); }
    T* data() const { return p_; }
    Index size() const { return n_; }

private:
    T* p_ = nullptr;
    Index n_ = -1;
};

// A matrix with leading dimension ld and ncol columns; element (i, j) is
// p[(i - 1) + (j - 1) * ld]. The row index is checked against ld.
template <class T>
class Mat {
public:
    Mat() = default;
    Mat(T* p, Index ld, Index ncol = -1) : p_(p), ld_(ld), ncol_(ncol) {}

    T& operator()(Index i, Index j) const {
        assert(p_ != nullptr && i >= 1 && i <= ld_ && j >= 1 && (ncol_ < 0 || j <= ncol_));
        return p_[(i - 1) + (j - 1) * ld_];
    }
    // Column j as a vector of ld elements.
    Vec<T> col(Index j) const { return Vec<T>(&(*this)(1, j), ld_); }
    T* data() const { return p_; }
    Index ld() const { return ld_; }
    Index cols() const { return ncol_; }

private:
    T* p_ = nullptr;
    Index ld_ = 0;
    Index ncol_ = -1;
};

// A three-index array (d1, d2, d3), column-major: element (i, j, k) is
// p[(i - 1) + (j - 1) * d1 + (k - 1) * d1 * d2].
template <class T>
class Arr3 {
public:
    Arr3() = default;
    Arr3(T* p, Index d1, Index d2, Index d3 = -1) : p_(p), d1_(d1), d2_(d2), d3_(d3) {}

    T& operator()(Index i, Index j, Index k) const {
        assert(p_ != nullptr && i >= 1 && i <= d1_ && j >= 1 && j <= d2_ && k >= 1 &&
               (d3_ < 0 || k <= d3_));
        return p_[(i - 1) + (j - 1) * d1_ + (k - 1) * d1_ * d2_];
    }
    T* data() const { return p_; }

private:
    T* p_ = nullptr;
    Index d1_ = 0, d2_ = 0, d3_ = -1;
};

}  // namespace ducol
