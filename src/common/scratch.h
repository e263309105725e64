// Guards for the engine's scratch areas and property brackets.
//
// Scratch comes from the data area and must be released before the routine
// that took it returns; a property bracket must be closed on every way out.
// These guards do both in their destructors, so an early return cannot leak.
#pragma once

#include <cstdint>

#include "common/data_area.h"
#include "common/views.h"
#include "services/dms.h"

namespace ducol {

// The engine does not promise zeroed scratch, so both guards clear what they
// take: a routine may count on its scratch starting at zero.

// n reals of scratch (DMS_ALLOCR), zeroed, released with DMS_ATFREE.
class RealScratch {
public:
    explicit RealScratch(std::int64_t n) : n_(n) {
        DMS_ALLOCR(n_, handle_, loc_);
        for (std::int64_t i = 1; i <= n_; ++i) (*this)(i) = 0.0;
    }
    ~RealScratch() { DMS_ATFREE(handle_); }
    RealScratch(const RealScratch&) = delete;
    RealScratch& operator=(const RealScratch&) = delete;

    Vec<double> vec() const { return plex_reals(loc_, n_); }
    double& operator()(std::int64_t i) const { return vec()(i); }
    double* data() const { return &plex(loc_).r; }
    std::int64_t loc() const { return loc_; }   // data-area position of element 1
    std::int64_t size() const { return n_; }

private:
    std::int64_t n_;
    std::int64_t handle_ = 0;
    std::int64_t loc_ = 0;
};

// n integers of scratch (DMS_ALLOCI), zeroed, released with DMS_ATFREE.
class IntScratch {
public:
    explicit IntScratch(std::int64_t n) : n_(n) {
        DMS_ALLOCI(n_, handle_, loc_);
        for (std::int64_t i = 1; i <= n_; ++i) (*this)(i) = 0;
    }
    ~IntScratch() { DMS_ATFREE(handle_); }
    IntScratch(const IntScratch&) = delete;
    IntScratch& operator=(const IntScratch&) = delete;

    Vec<std::int64_t> vec() const { return plex_ints(loc_, n_); }
    std::int64_t& operator()(std::int64_t i) const { return vec()(i); }
    std::int64_t* data() const { return &plex(loc_).i; }
    std::int64_t loc() const { return loc_; }
    std::int64_t size() const { return n_; }

private:
    std::int64_t n_;
    std::int64_t handle_ = 0;
    std::int64_t loc_ = 0;
};

// An open property bracket: DMS_PPENT now, DMS_PPEXT on every way out.
class PropertyBracket {
public:
    PropertyBracket() { DMS_PPENT(); }
    ~PropertyBracket() { DMS_PPEXT(); }
    PropertyBracket(const PropertyBracket&) = delete;
    PropertyBracket& operator=(const PropertyBracket&) = delete;
};

}  // namespace ducol
