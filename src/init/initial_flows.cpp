#include "init/initial_flows.h"

#include <algorithm>
#include <cstdlib>

#include "blocks/driver.h"
#include "blocks/models.h"
#include "common/averages.h"
#include "common/data_area.h"
#include "common/views.h"
#include "services/pp.h"

using namespace ducol;

namespace {

enum class Basis { mass, mole, volume };

// The basis of a code; its sign carries nothing here.
Basis basis_of(std::int64_t code) {
    switch (std::llabs(code)) {
        case 2: return Basis::mole;
        case 3: return Basis::volume;
        default: return Basis::mass;
    }
}

}  // namespace

extern "C" void DU_INIMFR(
    const std::int64_t& nsect, const std::int64_t& nst, const std::int64_t& nc,
    const std::int64_t& natt, const std::int64_t* nstg_, const std::int64_t* idx,
    const double* x, const double* y, const double* ldraw_, const double* vdraw_,
    const double* botl_, const double* topl_, const double* lstg_, const double* vstg_,
    const double* att_, double* ldsum_, double* vdsum_, double* botlm_, double* toplm_,
    double* lstgm_, double* vstgm_, double* attm_, const std::int64_t* b_ldraw_,
    const std::int64_t* b_vdraw_, const std::int64_t& b_botl, const std::int64_t& b_topl,
    const std::int64_t& b_lstg, const std::int64_t& b_vstg, const std::int64_t& b_att,
    const std::int64_t* istg_, const std::int64_t* ikind_, const double& vftop,
    const double& rtop, double& rdv, double& rtopm, const std::int64_t& b_vftop,
    const std::int64_t& b_rtop, const double* othr_, double*, const double* topp_,
    const std::int64_t* b_topp_, double* toppm_, const std::int64_t& nrat,
    const std::int64_t* b_rat_, const std::int64_t* rph1_, const std::int64_t* rph2_,
    const std::int64_t* rst1_, const std::int64_t* rst2_, const double* rat_, double* ratm_,
    const std::int64_t& novf, const std::int64_t& eston, const double* li_, const double* vi_,
    const std::int64_t& est2, const std::int64_t& nvl, const std::int64_t& est3,
    const std::int64_t* est4_, double* fl_, double* fv_, const std::int64_t* ltake_,
    const std::int64_t* vtake_, const void*, const std::int64_t* kwf_, const double* zwf_,
    const double* wfcomp) {
    const Vec<const std::int64_t> nstg(nstg_, nsect), istg(istg_, natt), ikind(ikind_, natt),
        b_topp(b_topp_, nsect), b_rat(b_rat_, nrat), rph1(rph1_, nrat), rph2(rph2_, nrat),
        rst1(rst1_, nrat), rst2(rst2_, nrat + std::max<std::int64_t>(nvl, 0)), est4(est4_, 1),
        ltake(ltake_, nst), vtake(vtake_, nst), kwf(kwf_, nst);
    // Each stage draw is converted on its own stage's basis, as the block
    // model lays the codes out and the SB loop reads them: the first word
    // alone is stage 1's, which has no draw of its own in most columns.
    const Vec<const std::int64_t> b_ldraw(b_ldraw_, nst), b_vdraw(b_vdraw_, nst);
    const Vec<const double> ldraw(ldraw_, nst), vdraw(vdraw_, nst), botl(botl_, nsect),
        topl(topl_, nsect), lstg(lstg_, nst), vstg(vstg_, nst), att(att_, natt),
        topp(topp_, nsect), rat(rat_, nrat);
    const Vec<double> ldsum(ldsum_, nst), vdsum(vdsum_, nst), botlm(botlm_, nsect),
        toplm(toplm_, nsect), lstgm(lstgm_, nst), vstgm(vstgm_, nst), attm(attm_, natt),
        toppm(toppm_, nsect), ratm(ratm_, nrat + std::max<std::int64_t>(nvl, 0)), fl(fl_, nst),
        fv(fv_, nst);
    const Arr3<const double> othr(othr_, nc + 2, std::max<std::int64_t>(nsect, 1), 2);
    const Mat<const double> zwf(zwf_, std::max<std::int64_t>(nc, 1));
    const Mat<const double> li(li_, nst, nc), vi(vi_, nst, nc);
    const double miss = rmiss();

    // Means of a stage's liquid and vapour, and of a single composition.
    const auto mean_of = [&](Basis b, const double* z) {
        return b == Basis::volume ? PPUTL_AVEVL(nc, idx, z) : PPUTL_AVEMW(nc, idx, z);
    };
    const auto mx = [&](Basis b, std::int64_t i) {
        return b == Basis::volume ? DU_AVSVMF(nst, i, nc, idx, x) : DU_AVMWMF(nst, i, nc, idx, x);
    };
    const auto my = [&](Basis b, std::int64_t i) {
        return b == Basis::volume ? DU_AVSVMF(nst, i, nc, idx, y) : DU_AVMWMF(nst, i, nc, idx, y);
    };
    const auto ml = [&](Basis b, std::int64_t i) {
        return kwf(i) > 0 ? mean_of(b, &zwf(1, kwf(i))) : mx(b, i);
    };
    // The top liquid without its free water when a water model describes it.
    const auto mt = [&](Basis b) {
        const bool water_free = static_cast<bool>(DU_MFRC13.free_water_present) &&
                                given(DU_MFRC12.head_solubility_temperature);
        return water_free ? mean_of(b, wfcomp) : mx(b, 1);
    };
    // A value on the basis of `code`, in moles; `mean` gives the divisor.
    const auto to_moles = [](double v, std::int64_t code, auto mean) {
        const Basis b = basis_of(code);
        return b == Basis::mole ? v : v / mean(b);
    };
    const auto on_column = [&](std::int64_t i) { return i >= 1 && i <= nst; };

    for (std::int64_t m = 1; m <= nsect; ++m) botlm(m) = 0.0;
    for (std::int64_t i = 1; i <= nst; ++i) {
        ldsum(i) = 0.0;
        vdsum(i) = 0.0;
        lstgm(i) = miss;
        vstgm(i) = miss;
    }
    for (std::int64_t j = 1; j <= natt; ++j) attm(j) = miss;

    // The side stream at end e of section m, on the basis of the quantity it
    // is taken from: its flow (row NC+1) is molar, so for a mass or volume
    // quantity it counts with the mean of its own composition.
    const auto side_stream = [&](std::int64_t m, std::int64_t e, Basis b) {
        const double w = othr(nc + 1, m, e);
        if (b == Basis::mole || w == 0.0) return w;
        return w * mean_of(b, &othr(1, m, e));
    };

    std::int64_t off = 0;
    for (std::int64_t m = 1; m <= nsect; ++m) {
        const std::int64_t i1 = off + 1, i2 = off + nstg(m);
        off += std::max<std::int64_t>(nstg(m), 0);
        if (nstg(m) < 1 || i2 > nst) continue;
        if (!is_rmiss(topl(m)))
            toplm(m) = to_moles(topl(m), b_topl, [&](Basis b) { return m == 1 ? mt(b) : mx(b, i1); });
        if (!is_rmiss(botl(m))) {
            const Basis b = basis_of(b_botl);
            const double net = botl(m) - side_stream(m, 2, b);
            botlm(m) = b == Basis::mole ? net : net / mx(b, i2);
        }
    }

    if (!is_rmiss(vftop) && novf != 1 && nst >= 1) {
        const Basis b = basis_of(b_vftop);
        if (b == Basis::mole) rdv = vftop;
        else if (vftop < zero_tolerance()) rdv = 0.0;
        else rdv = 1.0 / ((1.0 / vftop - 1.0) * my(b, 1) / mt(b) + 1.0);
    }

    if (!is_rmiss(rtop) && nst >= 1) {
        const Basis b = basis_of(b_rtop);
        if (b == Basis::mole) {
            rtopm = rtop;
        } else {
            const double top = mt(b);
            rtopm = ((1.0 - rdv) * top + rdv * my(b, 1)) * rtop / top;
        }
    }

    off = 0;
    for (std::int64_t m = 1; m <= nsect; ++m) {
        const std::int64_t i1 = off + 1;
        off += std::max<std::int64_t>(nstg(m), 0);
        if (nstg(m) < 1 || off > nst || is_rmiss(topp(m))) continue;
        const Basis b = basis_of(b_topp(m));
        const double net = topp(m) - side_stream(m, 1, b);
        if (b == Basis::mole) toppm(m) = net;
        else toppm(m) = net / (m > 1 ? my(b, i1) : rdv * my(b, 1) + (1.0 - rdv) * mt(b));
    }

    for (std::int64_t j = 1; j <= natt; ++j) {
        const std::int64_t i = istg(j);
        if (is_rmiss(att(j)) || !on_column(i)) continue;
        if (ikind(j) == 3) {
            attm(j) = to_moles(att(j), b_att, [&](Basis b) { return ml(b, i); });
            ldsum(i) += attm(j);
        } else if (ikind(j) == 4) {
            attm(j) = to_moles(att(j), b_att, [&](Basis b) { return my(b, i); });
            vdsum(i) += attm(j);
        }
    }

    const bool hold_flagged = DU_MFRAC2.draw_mode != 2;
    for (std::int64_t i = 1; i <= nst; ++i) {
        if (!(ltake(i) == 2 && hold_flagged)) {
            fl(i) = 0.0;
            if (!is_rmiss(ldraw(i))) {
                fl(i) = to_moles(ldraw(i), b_ldraw(i), [&](Basis b) { return ml(b, i); });
                ldsum(i) += fl(i);
            }
        }
        if (!(vtake(i) == 2 && hold_flagged)) {
            fv(i) = 0.0;
            if (!is_rmiss(vdraw(i))) {
                fv(i) = to_moles(vdraw(i), b_vdraw(i), [&](Basis b) { return my(b, i); });
                vdsum(i) += fv(i);
            }
        }
    }

    for (std::int64_t i = 1; i <= nst; ++i) {
        if (!is_rmiss(lstg(i))) lstgm(i) = to_moles(lstg(i), b_lstg, [&](Basis b) { return ml(b, i); });
        if (!is_rmiss(vstg(i))) vstgm(i) = to_moles(vstg(i), b_vstg, [&](Basis b) { return my(b, i); });
    }

    for (std::int64_t k = 1; k <= nrat; ++k) {
        const Basis b = basis_of(b_rat(k));
        if (b == Basis::mole) {
            ratm(k) = rat(k);
            continue;
        }
        if (!on_column(rst1(k)) || !on_column(rst2(k))) continue;
        const auto mean = [&](std::int64_t phase, std::int64_t s) {
            return phase == 0 ? ml(b, s) : my(b, s);
        };
        ratm(k) = mean(rph2(k), rst2(k)) * rat(k) / mean(rph1(k), rst1(k));
    }

    if (eston == 0 || est2 == 0) return;
    for (std::int64_t c = 1; c <= nvl; ++c) {
        const std::int64_t s = rst2(nrat + c);
        if (!on_column(s)) continue;
        double vsum = 0.0, lsum = 0.0;
        for (std::int64_t k = 1; k <= nc; ++k) {
            vsum += vi(s, k);
            lsum += li(s, k);
        }
        const double previous = ratm(nrat + c);
        double r = vsum / std::max(1e-20, lsum);
        if (r < 1e-5) r = 0.5 * previous;
        if (r > 1e5) r = 2.0 * previous;
        ratm(nrat + c) = std::min(1e5, r);
    }
    if (est3 != 0 && est4(1) > 1 && nst >= 1) {
        double sum = 0.0;
        for (std::int64_t k = 1; k <= nc; ++k) sum += li(1, k);
        lstgm(1) = sum;
    }
}
