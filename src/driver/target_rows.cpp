#include "driver/target_rows.h"

#include <algorithm>

#include <cmath>
#include <string>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"
#include "common/averages.h"
#include "common/data_area.h"
#include "common/output.h"
#include "common/views.h"
#include "services/pp.h"

namespace ducol {
namespace {

using I = std::int64_t;

constexpr I kMoleBasis = 2;
constexpr I kVolumeBasis = 3;

// Where the mean molecular weight (or standard liquid molar volume) of a
// stream comes from: a row of X or Y through the stage averages, or a
// composition vector through the engine's averages.
struct MeanSource {
    I nst = 0, nc = 0;
    const I* idx = nullptr;
    const double* x = nullptr;  // X(NST, NC)
    const double* y = nullptr;  // Y(NST, NC)

    double row(I basis, const double* a, I j) const {
        return basis == kVolumeBasis ? DU_AVSVMF(nst, j, nc, idx, a) : DU_AVMWMF(nst, j, nc, idx, a);
    }
    double composition(I basis, const double* z) const {
        return basis == kVolumeBasis ? PPUTL_AVEVL(nc, idx, z) : PPUTL_AVEMW(nc, idx, z);
    }
    double vapour(I basis, I j) const { return row(basis, y, j); }
};

}  // namespace

void ERSPMF(const I& nsect, const I& nst, const I& nc, const I& natt, const I* nstg_,
            const I* idx, const double* x_, const double* y_, const double* sdlspc_,
            const double* sdvspc_, const double* botspc_, const double* tlspc_,
            const double* dlspc_, const double* dvspc_, const double* attspc_, const double* wl_,
            const void*, double* botmol_, double* tlmol_, double* dlmol_, double* dvmol_,
            const double* attflo_, const I* sdlbas_, const I* sdvbas_, const I* botbas_,
            const I* tlbas_, const I* dlbas_, const I* dvbas_, const I* attbas_,
            const I* attstg_, const I* attknd_, const double& vfspc, const double& rrspc,
            double& vfmol, double& rrmol, const I& vfbas, const I& rrbas, const double* aux_,
            double* work_, const double* dstspc_, const I* dstbas_, double* dstmol_,
            const I& nratio, const I* ratbas_, const I* ratph1_, const I* ratph2_,
            const I* ratst1_, const I* ratst2_, const double* ratspc_, double* ratmol_,
            const I& t1mode, const void*, const void*, const void*, const I& tfxon,
            const I& ntfix, const void*, const void*, double* fil_, const double* fdl_,
            const double* fdv_, const double* l_, double* v_, const double* tfix_,
            const double* t_, I& nrow, const I* botknd_, const double& t1spc,
            const double* sdlfr_, const double* sdvfr_, const I* sdlknd_, const I* sdvknd_,
            const I* kwf_, const double* fhc_, const double* zwf_, const I& fron,
            const I& nfeed, const I* flstg_, const double* fflow_, const double* frspc_,
            const double* xref)
{
    const Vec<const I> nstg(nstg_, nsect);
    const Vec<const double> sdlspc(sdlspc_, nst), sdvspc(sdvspc_, nst), botspc(botspc_, nsect),
        tlspc(tlspc_, nsect), dlspc(dlspc_, nst), dvspc(dvspc_, nst), attspc(attspc_, natt),
        wl(wl_, nst), attflo(attflo_, natt), dstspc(dstspc_, nsect), ratspc(ratspc_, nratio),
        fdl(fdl_, nst), fdv(fdv_, nst), l(l_, nst), tfix(tfix_, nst), t(t_, nst),
        sdlfr(sdlfr_, nst), sdvfr(sdvfr_, nst), fhc(fhc_, nst), fflow(fflow_, nfeed),
        frspc(frspc_, nfeed);
    Vec<double> botmol(botmol_, nsect), tlmol(tlmol_, nsect), dlmol(dlmol_, nst),
        dvmol(dvmol_, nst), dstmol(dstmol_, nsect), ratmol(ratmol_, nratio), v(v_, nst),
        work(work_, nc), fil(fil_);
    const Vec<const I> sdlbas(sdlbas_, nst), sdvbas(sdvbas_, nst), botbas(botbas_, nsect),
        tlbas(tlbas_, nsect), dlbas(dlbas_, nst), dvbas(dvbas_, nst), attbas(attbas_, natt),
        attstg(attstg_, natt), attknd(attknd_, natt), dstbas(dstbas_, nsect),
        ratbas(ratbas_, nratio), ratph1(ratph1_, nratio), ratph2(ratph2_, nratio),
        ratst1(ratst1_, nratio), ratst2(ratst2_, nratio + ntfix), botknd(botknd_, nsect),
        sdlknd(sdlknd_, nst), sdvknd(sdvknd_, nst), kwf(kwf_, nst), flstg(flstg_, nfeed);
    const Mat<const double> aux(aux_, nc + 2, 2 * nsect), zwf(zwf_, nc);

    const MeanSource means{nst, nc, idx, x_, y_};
    const double eps = zero_tolerance();
    const bool stage1_rule =
        static_cast<bool>(DU_MFRC13.free_water_present) && given(DU_MFRC12.head_solubility_temperature);

    // Mean property of the liquid of stage j: its row of X, its water-free
    // part when `dry` and the stage carries free water, or XREF for stage 1
    // under the free-water rule where `head` asks for that rule.
    enum class Liquid { wet, dry, head };
    auto liquid_mean = [&](I basis, I j, Liquid kind) {
        if (kind == Liquid::dry && kwf(j) != 0) return means.composition(basis, &zwf(1, kwf(j)));
        if (kind == Liquid::head && j == 1 && stage1_rule) return means.composition(basis, xref);
        return means.row(basis, x_, j);
    };
    // Liquid drawn from stage j: its water-free part where it carries free water.
    auto liquid_draw = [&](double fraction, I j) {
        const double f = fraction * l(j);
        return kwf(j) != 0 ? f * fhc(j) : f;
    };
    // Mean property of auxiliary product stream `col`, over a copy of its composition.
    auto aux_mean = [&](I basis, I col) {
        for (I c = 1; c <= nc; ++c) work(c) = aux(c, col);
        return means.composition(basis, work_);
    };
    // FIL holds the NIL inside functions. A row beyond them (more rows than
    // the block model counted inside variables) is counted but not written.
    const I nil = DU_MFRAC1.inside_vars;
    const I first_row = nrow;
    auto row = [&](double value) {
        if (++nrow <= nil) fil(nrow) = value;
    };

    // 1. Section products: top-stage liquid, then bottoms.
    const bool multi_column = DU_MFPETR.configuration == 1;
    I bottom = 0;
    for (I i = 1; i <= nsect; ++i) {
        const I top = bottom + 1;
        bottom += nstg(i);
        if (!is_rmiss(tlspc(i)) && tlbas(i) >= 0) {
            double target = tlspc(i), flow = 0.0;
            if (multi_column) {
                flow = l(top);
                if (tlbas(i) != kMoleBasis) target /= liquid_mean(tlbas(i), top, Liquid::head);
            } else {
                flow = liquid_draw(fdl(top), top);
                if (tlbas(i) != kMoleBasis)
                    target /= liquid_mean(tlbas(i), top, kwf(top) != 0 ? Liquid::dry : Liquid::head);
            }
            tlmol(i) = target;
            row((target - flow) / target);
        }
        if (botknd(i) <= 4 && botbas(i) >= 0) {
            const I col = nsect + i;
            const double fa = aux(nc + 1, col);
            double target = botspc(i);
            if (botbas(i) == kMoleBasis) {
                target -= fa;
            } else {
                if (fa != 0.0) target -= fa * aux_mean(botbas(i), col);
                target /= liquid_mean(botbas(i), bottom, Liquid::wet);
            }
            botmol(i) = target;
            row((target - (l(bottom) - wl(bottom))) / target);
        }
    }

    // 2. Stage 1: its temperature, or the distillate vapour fraction. ML and
    // MV are the stage-1 means of the vapour-fraction basis.
    auto mixed_means = [&](I basis, double& ml, double& mv) {
        ml = liquid_mean(basis, 1, Liquid::head);
        mv = means.vapour(basis, 1);
    };
    if (t1mode == 1) {
        if (vfbas >= 0) row((t1spc - t(1)) / t1spc);
    } else if (!is_rmiss(vfspc) && std::fabs(1.0 - vfspc) >= eps && vfbas >= 0) {
        if (vfspc < eps) {
            row(1.0 - v(1));
            v(1) = 0.0;
        } else {
            double psi = vfspc;
            if (vfbas != kMoleBasis) {
                double ml = 0.0, mv = 0.0;
                mixed_means(vfbas, ml, mv);
                psi = 1.0 / ((1.0 / vfspc - 1.0) * mv / ml + 1.0);
            }
            vfmol = psi;
            row(psi - v(1) / (wl(1) + v(1)));
        }
    }

    // 3. The top-temperature inside variable.
    if (DU_MFRCIL.top_temperature_variable != 0)
        row((DU_MFRCT1.top_temperature - t(1)) / DU_MFRCT1.top_temperature);

    // 4. Reflux ratio of section 1.
    if (!is_rmiss(rrspc) && rrbas >= 0) {
        // A water draw on stage 1 decants the free water: the reflux is
        // what stays of the water-free liquid.
        const double ratio = (liquid_draw(1.0, 1) - wl(1)) / (v(1) + wl(1));
        double target = rrspc;
        if (rrbas != kMoleBasis) {
            double ml = 0.0, mv = 0.0;
            mixed_means(rrbas, ml, mv);
            target = ((1.0 - vfmol) * ml + vfmol * mv) * rrspc / ml;
        }
        rrmol = target;
        row((target - ratio) / target);
    }

    // 5. Distillates.
    I top = 1;
    for (I i = 1; i <= nsect; ++i) {
        if (i > 1) top += nstg(i - 1);
        if (is_rmiss(dstspc(i)) || dstbas(i) < 0) continue;
        // The liquid distillate is drawn from the water-free liquid, as the
        // energy rows draw WL.
        const double distillate = i == 1 ? v(top) + liquid_draw(sdlfr(top), top) : v(top);
        const double fa = aux(nc + 1, i);
        double target = dstspc(i);
        if (dstbas(i) == kMoleBasis) {
            target -= fa;
        } else {
            if (fa != 0.0) target -= fa * aux_mean(dstbas(i), i);
            double mean = 0.0;
            if (i == 1) {
                double ml = 0.0, mv = 0.0;
                mixed_means(dstbas(i), ml, mv);
                mean = vfmol * mv + (1.0 - vfmol) * ml;
            } else {
                mean = means.vapour(dstbas(i), top);
            }
            target /= mean;
        }
        dstmol(i) = target;
        row((target - distillate) / target);
    }

    // 6. Attached streams. A stream of another phase code than liquid (3)
    // or vapour (4) is taken as liquid.
    for (I k = 1; k <= natt; ++k) {
        if (is_rmiss(attspc(k)) || attbas(k) < 0) continue;
        const I s = attstg(k);
        double target = attspc(k);
        if (attbas(k) != kMoleBasis)
            target /= attknd(k) == 4 ? means.vapour(attbas(k), s) : liquid_mean(attbas(k), s, Liquid::dry);
        row((target - attflo(k)) / target);
    }

    // 7. Side products, liquid then vapour per stage; a target of exactly 0
    // asks for a zero draw fraction.
    for (I j = 1; j <= nst; ++j) {
        if (!is_rmiss(sdlspc(j)) && sdlknd(j) != 2 && sdlbas(j) >= 0) {
            if (sdlspc(j) == 0.0) {
                row(sdlfr(j));
            } else {
                double target = sdlspc(j);
                if (sdlbas(j) != kMoleBasis) target /= liquid_mean(sdlbas(j), j, Liquid::dry);
                row((target - liquid_draw(sdlfr(j), j)) / target);
            }
        }
        if (!is_rmiss(sdvspc(j)) && sdvknd(j) != 2 && sdvbas(j) >= 0) {
            if (sdvspc(j) == 0.0) {
                row(sdvfr(j));
            } else {
                double target = sdvspc(j);
                if (sdvbas(j) != kMoleBasis) target /= means.vapour(sdvbas(j), j);
                row((target - sdvfr(j) * v(j)) / target);
            }
        }
    }

    // 8. Draw rates, liquid then vapour per stage.
    for (I j = 1; j <= nst; ++j) {
        if (!is_rmiss(dlspc(j)) && dlspc(j) >= eps && dlbas(j) >= 0) {
            double target = dlspc(j);
            if (dlbas(j) != kMoleBasis) target /= liquid_mean(dlbas(j), j, Liquid::dry);
            dlmol(j) = target;
            row((target - liquid_draw(fdl(j), j)) / target);
        }
        if (!is_rmiss(dvspc(j)) && dvspc(j) >= eps && dvbas(j) >= 0) {
            double target = dvspc(j);
            if (dvbas(j) != kMoleBasis) target /= means.vapour(dvbas(j), j);
            dvmol(j) = target;
            row((target - fdv(j) * v(j)) / target);
        }
    }

    // 9. Flow ratios between two drawn streams.
    auto ratio_stream = [&](I phase, I s, I basis, double& flow) {
        if (phase == 0) {
            flow = liquid_draw(fdl(s), s);
            return basis == kMoleBasis ? 1.0 : liquid_mean(basis, s, Liquid::dry);
        }
        flow = fdv(s) * v(s);
        return basis == kMoleBasis ? 1.0 : means.vapour(basis, s);
    };
    for (I k = 1; k <= nratio; ++k) {
        if (ratbas(k) < 0) continue;
        double f1 = 0.0, f2 = 0.0;
        const double m1 = ratio_stream(ratph1(k), ratst1(k), ratbas(k), f1);
        const double m2 = ratio_stream(ratph2(k), ratst2(k), ratbas(k), f2);
        const double target = ratbas(k) == kMoleBasis ? ratspc(k) : ratspc(k) * m2 / m1;
        ratmol(k) = target;
        row((target - f1 / f2) / target);
    }

    // 10. Fixed stage temperatures, scaled by 300 K.
    if (tfxon != 0 && ntfix >= 1) {
        for (I m = 1; m <= ntfix; ++m) {
            const I j = ratst2(nratio + m);
            row((tfix(j) - t(j)) / 300.0);
        }
    }

    // 11. Feed ratios: the feed's mass flow (counted with the molecular
    // weight of water) against the standard liquid volume flow of the liquid
    // drawn at the stage the feed enters. Without a water component the mass
    // cannot be formed: the row stays in place at 0 and the case is reported.
    if (fron != 0) {
        const I water = DU_MFRC14.free_water_index;
        const bool have_water = water >= 1 && water <= component_count();
        for (I k = 1; k <= nfeed; ++k) {
            if (!(frspc(k) < rmiss())) continue;
            if (!have_water) {
                row(0.0);
                if (message_wanted("ERSPMF", Severity::input_error, 1))
                    write_message({"      FEED-RATIO SPEC OF FEED " + std::to_string(k) +
                                   " IGNORED: NO WATER COMPONENT DEFINED."});
                continue;
            }
            const I s = flstg(k);
            const double mass = fflow(k) * molar_mass(water);
            const double vls = DU_AVSVMF(nst, s, nc, idx, x_);
            row((frspc(k) * vls * fdl(s) * l(s) - mass) / mass);
        }
    }
    if (nrow > nil && message_wanted("ERSPMF", Severity::input_error, 2))
        write_message({"      THE SPEC ROWS END AT ROW " + std::to_string(nrow) +
                           " OF THE INSIDE FUNCTIONS,",
                       "      BUT THE COLUMN HAS ONLY " + std::to_string(nil) +
                           " INSIDE VARIABLES. ROWS " + std::to_string(std::max(nil, first_row) + 1) +
                           " ON ARE LEFT OUT."});
}

}  // namespace ducol
