#include "driver/inside_vector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "common/data_area.h"
#include "common/views.h"

namespace ducol {
namespace {

// A packed ln S is held within this limit (S within about 1e-5 .. 1e5), which
// also keeps a stage without vapour or liquid from packing an infinite
// logarithm. Unpack takes exp(x) as it stands: steps stay within the bounds
// the solver sets, and every pass, a Jacobian's perturbations as much as the
// steps, must evaluate one and the same function of XIL, or a Jacobian built
// where a ln S lay past a limit on unpack described another function than the
// steps then evaluated.
constexpr double kLnSLimit = 11.51292546;

// The limits of a packed ln S on stage J. Stage 1 of a column whose top
// product is all liquid has no vapour: its factor is the base K-value over
// the stage's liquid flow, which carries the flow scale (the total feed flow
// in the solver's units), and so do its start ranges and its step bounds.
// Held at the plain limit, the factor of a column with a feed of 0.1 kmol/h
// and less was packed at 1e5 where its profile gave several times that, and
// every inside loop then started from a top liquid flow that was not the
// profile's.
struct LnSLimits {
    double low, high;
};
LnSLimits ln_s_limits(Index j, double vftop) {
    const double g = DU_MFRAC7.total_feed_flow;
    if (j == 1 && vftop < zero_tolerance() && g > 0.0)
        return {-kLnSLimit - std::log(g), kLnSLimit - std::log(g)};
    return {-kLnSLimit, kLnSLimit};
}

constexpr std::int64_t kTopTemperatureCode = -100000;
constexpr std::int64_t kExtraCode = 10000;
constexpr std::int64_t kFeedCode = 100000;

// Walks the entries of XIL in order; entries past NIL are counted but
// neither written nor read.
struct Cursor {
    Index k = 0;
    Index nil = 0;
    bool next() { return ++k <= nil; }
};

// Links the attached-stream entries of positions first .. last that match
// `kind` and `stage` into a chain headed by position `head`.
void chain(Index head, Index from, Index last, Index kind, Index stage, Vec<std::int64_t> igrp,
           Vec<std::int64_t> icode, Vec<const std::int64_t> ikind,
           Vec<const std::int64_t> istg) {
    Index q0 = head;
    for (Index q = from; q <= last; ++q) {
        const Index i = -icode(q);
        if (igrp(q) != 0 || ikind(i) != kind || istg(i) != stage) continue;
        igrp(q0) = -q;
        igrp(q) = imiss();
        q0 = q;
    }
    if (igrp(head) != 0) igrp(head) = std::abs(igrp(head));
}

}  // namespace

void XILVMF(const std::int64_t&, const std::int64_t& nst, const std::int64_t& nil,
            const std::int64_t& natt, const Logical& pack, double* xil_, double* s_,
            const void*, const void*, const void*, const double* ldraw_, const double* vdraw_,
            double* rl_, double* rv_, const std::int64_t*, const std::int64_t* istg_,
            const std::int64_t* ikind_, const double& vftop, const std::int64_t* ltake_,
            const std::int64_t* vtake_, std::int64_t* istat_, double* sidev_, double* fl_,
            double* fv_, std::int64_t* icode_, std::int64_t* igrp_,
            const std::int64_t* kwf_, double* fhc_, double* yq_, const double* aq_,
            const std::int64_t& modeq, const double* zq_, const double* kq_, double* xa_,
            const std::int64_t* iqf_, const std::int64_t& nc, const Logical* norow,
            double& ftot, double* f, double* uf, double* fc, const std::int64_t* flstg,
            const std::int64_t* fvstg, const double* fvf, const double* fhl, const double* fhv,
            const double* fxl, const double* fxv, double* fflow_, const std::int64_t* iffv_,
            const std::int64_t& nfeed, const std::int64_t& nffv, const double* fscal_,
            const std::int64_t* icolf, double* qf, const std::int64_t& nqf, double* t_) {
    const Vec<double> xil(xil_, nil), s(s_, nst), rl(rl_, nst), rv(rv_, nst), fl(fl_, nst),
        fv(fv_, nst), fhc(fhc_, nst), yq(yq_), t(t_, nst), sidev(sidev_, natt),
        fflow(fflow_, nfeed);
    const Vec<const double> ldraw(ldraw_, nst), vdraw(vdraw_, nst), aq(aq_), kq(kq_, nst),
        fscal(fscal_, nfeed);
    const Vec<const std::int64_t> istg(istg_, natt), ikind(ikind_, natt), ltake(ltake_, nst),
        vtake(vtake_, nst), kwf(kwf_, nst), iqf(iqf_, nst), iffv(iffv_, nfeed);
    const Vec<std::int64_t> istat(istat_, natt), icode(icode_, nil), igrp(igrp_, nil);
    const Mat<const double> zq(zq_, std::max<Index>(nc, 1), nst);
    const Mat<double> xa(xa_, std::max<Index>(nst, 1), nc);

    const bool top_fraction = std::abs(1.0 - vftop) > zero_tolerance();
    const bool top_temperature = DU_MFRCIL.top_temperature_variable == 1;
    const auto liquid_draw = [&](Index j) { return !is_rmiss(ldraw(j)) && ltake(j) <= 0; };
    const auto vapour_draw = [&](Index j) { return !is_rmiss(vdraw(j)) && vtake(j) <= 0; };
    const auto extra_variable = [&](Index j) {
        return (modeq == 2 && kwf(j) != 0) || (modeq == 3 && iqf(j) != 0);
    };
    Cursor c{0, nil};

    if (pack) {
        for (Index i = 1; i <= nil; ++i) igrp(i) = 0;
        const auto add = [&](double x, std::int64_t code) {
            if (!c.next()) return;
            xil(c.k) = x;
            icode(c.k) = code;
        };
        for (Index j = 1; j <= nst; ++j) {
            const LnSLimits lim = ln_s_limits(j, vftop);
            add(std::clamp(std::log(s(j)), lim.low, lim.high), 0);
        }
        if (top_fraction) add(fl(1), 1);
        for (Index j = 2; j <= nst; ++j) {
            if (liquid_draw(j)) add(fl(j), j);
            if (vapour_draw(j)) add(fv(j), nst + j);
        }
        const Index draws_end = std::min(c.k, nil);
        for (Index i = 1; i <= natt; ++i)
            if (istat(i) <= 0) add(sidev(i), -i);
        const Index streams_end = std::min(c.k, nil);

        // Group links: a stage's own draw fraction of one phase heads the
        // variable attached streams of the same kind on that stage.
        for (Index p = nst + 1; p <= draws_end; ++p) {
            const bool liquid = icode(p) <= nst;
            chain(p, draws_end + 1, streams_end, liquid ? 3 : 4, liquid ? icode(p) : icode(p) - nst,
                  igrp, icode, ikind, istg);
        }
        for (Index p = draws_end + 1; p <= streams_end; ++p) {
            if (igrp(p) != 0) continue;
            const Index i = -icode(p);
            chain(p, p + 1, streams_end, ikind(i), istg(i), igrp, icode, ikind, istg);
        }
        for (Index p = nst + 1; p <= streams_end; ++p)
            if (igrp(p) == imiss()) igrp(p) = 0;

        if (top_temperature) add(t(1) / 100.0, kTopTemperatureCode);
        for (Index j = 1; j <= nst; ++j)
            if (extra_variable(j)) add(fhc(j), kExtraCode + j);
        if (nffv != 0)
            for (Index k = 1; k <= nfeed; ++k)
                if (iffv(k) == 1) add(fflow(k) * fscal(k), kFeedCode + k);
        return;
    }

    // Unpack.
    for (Index j = 1; j <= nst; ++j) {
        if (!c.next()) break;
        s(j) = std::exp(xil(c.k));
    }
    for (Index j = 1; j <= nst; ++j) {
        rl(j) = 1.0;
        rv(j) = 1.0;
    }
    if (top_fraction && c.next()) {
        fl(1) = xil(c.k);
        rl(1) = 1.0 - xil(c.k);
    }
    for (Index j = 2; j <= nst; ++j) {
        if (liquid_draw(j) && c.next()) {
            fl(j) = xil(c.k);
            rl(j) = 1.0 - xil(c.k);
        }
        if (vapour_draw(j) && c.next()) {
            fv(j) = xil(c.k);
            rv(j) = 1.0 - xil(c.k);
        }
    }
    for (Index i = 1; i <= natt; ++i) {
        if (istat(i) > 0 || !c.next()) continue;
        const double x = xil(c.k);
        sidev(i) = x;
        if (ikind(i) == 3) rl(istg(i)) -= x;
        if (ikind(i) == 4) rv(istg(i)) -= x;
    }
    // What the draws that take the rest, and the streams that take the rest
    // or copy a pass-on ratio, are left with.
    for (Index j = 2; j <= nst; ++j) {
        if (ltake(j) > 0) {
            fl(j) = rl(j);
            rl(j) = 0.0;
        }
        if (vtake(j) > 0) {
            fv(j) = rv(j);
            rv(j) = 0.0;
        }
    }
    for (Index i = 1; i <= natt; ++i) {
        if (istat(i) == 0) continue;
        const Index st = istg(i);
        if (istat(i) == 1) {
            if (ikind(i) == 3) {
                sidev(i) = rl(st);
                rl(st) = 0.0;
            } else if (ikind(i) == 4) {
                sidev(i) = rv(st);
                rv(st) = 0.0;
            }
        } else if (ikind(i) == 1) {
            sidev(i) = rl(st);
        } else if (ikind(i) == 2) {
            sidev(i) = rv(st);
        }
    }
    if (top_temperature && c.next()) {
        DU_MFRCT1.top_temperature = 100.0 * xil(c.k);
        t(1) = 100.0 * xil(c.k);
    }
    if (modeq == 2) {
        for (Index j = 1; j <= nst; ++j) {
            if (kwf(j) == 0 || !c.next()) continue;
            const double x = xil(c.k);
            fhc(j) = x;
            const Index m = kwf(j);
            const double r = std::exp(aq(m));
            yq(m) = r * x / (1.0 + r * x - x);
        }
    } else if (modeq == 3) {
        // Without a free-water component the stage liquid is all water-free
        // liquid: only FHC and the compositions follow the entry.
        const Index w = DU_MFRC14.free_water_position;
        const bool water = w >= 1 && w <= nc;
        for (Index j = 1; j <= nst; ++j) {
            if (iqf(j) == 0 || !c.next()) continue;
            const double x = xil(c.k);
            fhc(j) = x;
            for (Index cc = 1; cc <= nc; ++cc)
                if (cc != w) xa(j, cc) = zq(cc, j) / x;
            if (!water) continue;
            const double r = kq(j) / zq(w, j);
            if (kwf(j) > 0) yq(kwf(j)) = r * x / ((1.0 - x) + r * x);
            xa(j, w) = zq(w, j) * kq(j) / (zq(w, j) * (1.0 - x) + x * kq(j));
        }
    }
    if (nffv != 0)
        for (Index k = 1; k <= nfeed; ++k) {
            if (iffv(k) != 1 || !c.next()) continue;
            // A feed without a scale factor keeps its flow.
            if (fscal(k) == 0.0) continue;
            DU_FFINMF(nc, nst, norow, k, xil(c.k) / fscal(k), ftot, f, uf, fc, flstg, fvstg, fvf,
                      fhl, fhv, fxl, fxv, fflow_, icolf, qf, nqf);
        }
}

}  // namespace ducol

using namespace ducol;

extern "C" void DU_FFINMF(const std::int64_t& nc, const std::int64_t& nst, const Logical* norow_,
                          const std::int64_t& k, const double& fnew, double& ftot, double* f_,
                          double* uf_, double* fc_, const std::int64_t* flstg_,
                          const std::int64_t* fvstg_, const double* fvf_, const double* fhl_,
                          const double* fhv_, const double* fxl_, const double* fxv_,
                          double* fflow_, const std::int64_t* icolf_, double* qf_,
                          const std::int64_t& nqf) {
    const Vec<const Logical> norow(norow_, nst);
    const Vec<double> f(f_, nst), uf(uf_, nst), fflow(fflow_);
    const Vec<const std::int64_t> flstg(flstg_), fvstg(fvstg_), icolf(icolf_);
    const Vec<const double> fvf(fvf_), fhl(fhl_), fhv(fhv_);
    const Mat<const double> fxl(fxl_, nc), fxv(fxv_, nc);
    const Mat<double> fc(fc_, nc);

    const double old = fflow(k);
    const double d = fnew - old;
    ftot += d;
    const Index ls = flstg(k);
    const Index vs = fvstg(k);
    const double dl = (1.0 - fvf(k)) * d;
    if (ls >= 1 && ls <= nst) {
        f(ls) += dl;
        uf(ls) += fhl(k) * dl;
    }
    fflow(k) = fnew;
    double dv = 0.0;
    if (fvf(k) != 0.0 && vs >= 1 && vs <= nst) {
        dv = fvf(k) * d;
        f(vs) += dv;
        uf(vs) += fhv(k) * dv;
    }
    // Component feed flows: one block per stage that owns one, in stage order.
    Index block = 0;
    for (Index st = 1; st <= nst; ++st) {
        if (norow(st)) continue;
        ++block;
        if (st == ls)
            for (Index c = 1; c <= nc; ++c) fc(c, block) += dl * fxl(c, k);
        if (st == vs && dv != 0.0)
            for (Index c = 1; c <= nc; ++c) fc(c, block) += dv * fxv(c, k);
    }
    // The per-feed quantities scale with the flow; from a flow of 0 there is
    // no ratio to scale by, and they are left as they are.
    if (icolf(k) > 0 && nqf > 0 && old != 0.0) {
        const Mat<double> qf(qf_, nqf);
        const double ratio = fnew / old;
        for (Index r = 1; r <= nqf; ++r) qf(r, icolf(k)) *= ratio;
    }
}

extern "C" void DU_ILANAX(const std::int64_t&, const std::int64_t& natt, const std::int64_t& nst,
                          const std::int64_t*, const double* rl_, const double* rv_,
                          const std::int64_t* istg_, const std::int64_t* iph_,
                          const std::int64_t* ikind_, double* ldraw_, double* vdraw_,
                          std::int64_t* ltake_, std::int64_t* vtake_, std::int64_t* istat_,
                          const double& vftop, std::int64_t& nil) {
    const Vec<const double> rl(rl_, nst), rv(rv_, nst);
    const Vec<const std::int64_t> istg(istg_, natt), iph(iph_, natt), ikind(ikind_, natt);
    const Vec<double> ldraw(ldraw_, nst), vdraw(vdraw_, nst);
    const Vec<std::int64_t> ltake(ltake_, nst), vtake(vtake_, nst), istat(istat_, natt);

    for (Index j = 1; j <= nst; ++j) ltake(j) = vtake(j) = 0;
    for (Index m = 1; m <= natt; ++m) istat(m) = 0;

    // One phase of a stage: a negative draw value is given; with nothing
    // passing on, the draw (or else the first attached stream of the phase)
    // takes the rest.
    const auto phase = [&](Index j, Vec<double> draw, Vec<std::int64_t> take, double ratio,
                           std::int64_t ph) {
        if (draw(j) < 0.0) {
            take(j) = 2;
            draw(j) = std::abs(draw(j));
        } else if (ratio <= zero_tolerance()) {
            if (given(draw(j))) {
                take(j) = 1;
            } else {
                for (Index m = 1; m <= natt; ++m)
                    if (istg(m) == j && iph(m) == ph) {
                        istat(m) = 1;
                        break;
                    }
            }
        }
    };
    for (Index j = 1; j <= nst; ++j) {
        phase(j, ldraw, ltake, rl(j), 0);
        phase(j, vdraw, vtake, rv(j), 1);
    }
    for (Index m = 1; m <= natt; ++m)
        if (ikind(m) <= 2) istat(m) = 2;

    nil = nst;
    if (std::abs(1.0 - vftop) > zero_tolerance()) ++nil;
    for (Index j = 1; j <= nst; ++j) {
        if (given(ldraw(j)) && ltake(j) == 0) ++nil;
        if (given(vdraw(j)) && vtake(j) == 0) ++nil;
    }
    for (Index m = 1; m <= natt; ++m)
        if (istat(m) == 0) ++nil;
}
