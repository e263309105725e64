#include "inside/component_balance.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/data_area.h"
#include "common/debug_print.h"
#include "common/output.h"
#include "common/views.h"
#include "blocks/driver.h"
#include "blocks/inside.h"
#include "inside/stage_system.h"
#include "blocks/models.h"
#include "services/tpsr.h"
#include "services/uu.h"

namespace ducol {

namespace {

// Views of the arrays of one pass.
struct BalanceViews {
    explicit BalanceViews(const BalanceArrays& a)
        : nstg(a.nstg), nc(a.nc), natt(a.natt),
          fi(a.fi, a.nc), nofeed(a.nofeed, a.nstg), kwl(a.kwl, a.nstg), kwv(a.kwv, a.nstg),
          nss(a.nss, a.nsec), alpha(a.alpha, a.nstg, a.nc), v(a.v, a.nstg), rl(a.rl, a.nstg),
          rv(a.rv, a.nstg), s(a.s, a.nstg), icon(a.icon, a.natt), li(a.li, a.nstg, a.nc),
          vi(a.vi, a.nstg, a.nc), upper(a.upper, a.nstg, a.nc), diag(a.diag, a.nstg, a.nc),
          rhs(a.rhs, a.nstg, a.nc), lower(a.lower, a.nstg, a.nc),
          border(a.border, a.nstg, a.natt > 0 ? a.natt : 1, a.nc), super(a.super, a.nstg, a.nc),
          iwd(a.iwd, a.nstg), fwd(a.fwd) {}

    Index nstg, nc, natt;
    Mat<const double> fi;
    Vec<const Logical> nofeed, kwl, kwv;
    Vec<const std::int64_t> nss;
    Mat<const double> alpha;
    Vec<double> v;
    Vec<const double> rl, rv, s;
    Vec<std::int64_t> icon;
    Mat<double> li, vi, upper, diag, rhs, lower;
    Arr3<double> border;
    Mat<double> super;
    Vec<const std::int64_t> iwd;
    Vec<const double> fwd;

    // The component stripping factor of component k on stage j, floored as
    // component_strip says.
    double strip(Index j, Index k) const { return component_strip(s(j), alpha(j, k)); }
};

// The going-on factor of component k's liquid on stage j beyond RL(j): the
// water's going-on fraction on a water-draw stage, else 1.
double water_draw_factor(const BalanceViews& w, const BalancePassOptions& o, Index water_draws_k,
                         Index j, Index k) {
    if (!o.water_draw_factors || k != water_draws_k || w.iwd.data() == nullptr) return 1.0;
    const Index q = w.iwd(j);
    return q > 0 ? w.fwd(q) : 1.0;
}

// Position of stage m in the sorted connection list, 0 when it is not there.
Index connection_position(const Vec<std::int64_t>& icon, Index ncon, Index m) {
    const std::int64_t* first = icon.data();
    const std::int64_t* last = first + ncon;
    const std::int64_t* it = std::lower_bound(first, last, m);
    return it != last && *it == m ? (it - first) + 1 : 0;
}

// Component k's solution clipped at 0 and its liquid flows along the stages:
// a component whose factor is floored leaves as liquid alone. The selects
// in place of branches let the loop run in vector form.
void clip_component(Index nstg, const double* s, const double* ak, double* vk, double* lk) {
    for (Index j = 0; j < nstg; ++j) {
        const double v = std::max(vk[j], 0.0);
        const double sa = s[j] * ak[j];
        const bool floored = sa >= 0.0 && sa < kLeastStrip;
        lk[j] = v / (floored ? kLeastStrip : sa);
        vk[j] = floored ? 0.0 : v;
    }
}

RatioBasis pass_on_basis(const BalanceArrays& a) {
    return {ItemRatio::of_remainder, a.fatt, a.rl, a.rv};
}

// The items entering each stage, in stage order: where each puts its
// coefficient in the bordered columns of every component.
struct BorderItem {
    Index row, col, kind, draw;
    double ratio;
};
std::vector<BorderItem> entering_items(const BalanceArrays& a, const BalanceViews& w) {
    std::vector<BorderItem> items;
    const Index ncon = *a.ncon;
    if (ncon <= 0) return items;
    const RatioBasis basis = pass_on_basis(a);
    for (Index j = 1; j <= a.nstg; ++j) {
        for_each_entering(a.table, j, basis, [&](Index kind, const AttachedItem& it) {
            const Index m = it.draw_stage;
            items.push_back({j, connection_position(w.icon, ncon, m), kind, m, it.ratio});
        });
    }
    return items;
}

// Solves the balances of components first..last (all but `skip`), steps 1 to
// 8 of a pass over one component range. Returns zero_pivot at once when the
// bordered elimination fails. On return `restart` says that the water pass
// must run again because free water formed or vanished.
BalanceOutcome solve_range(const BalanceArrays& a, const BalanceViews& w,
                           const BalancePassOptions& o, FreeWaterPass& fw, Index first, Index last,
                           Index skip, bool& restart) {
    restart = false;
    const Index nstg = w.nstg;
    const Index ncon = *a.ncon;
    const Index iwr = free_water_position(w.nc);
    const Mfrc12Block& w12 = DU_MFRC12;
    const bool present = static_cast<bool>(DU_MFRC13.free_water_present);
    const auto in_range = [&](Index k) { return k != skip; };

    const std::vector<BorderItem> items = entering_items(a, w);
    std::vector<BorderEntry> entries(items.size());

    // The tridiagonal systems, component by component along the stages.
    // Only the first stage of a section has no multiplier and only its last
    // no super-diagonal; every other element is written below. The fed
    // stages are found once; each component's right-hand side is then 0
    // along its stages but for its feed on the fed ones.
    const auto n = static_cast<std::size_t>(nstg);
    // The buffers are kept between passes (kept_buffer).
    thread_local std::vector<Index> fed_stage_kept;
    Index* const fed_stage = kept_buffer(fed_stage_kept, n, Index{0});
    Index nfed = 0;
    for (Index j = 1; j <= nstg; ++j)
        if (!w.nofeed(j)) fed_stage[static_cast<std::size_t>(nfed++)] = j;
    for (Index k = first; k <= last; ++k) {
        if (!in_range(k)) continue;
        double* const rk = &w.rhs(1, k);
        std::fill_n(rk, n, 0.0);
        for (Index c = 1; c <= nfed; ++c) rk[fed_stage[c - 1] - 1] = w.fi(k, c);
    }

    // What the rows of every component share: RL(j), -RV(j+1) and whether the
    // sub-diagonal term stands (the liquid or the vapour it meets is drawn).
    // A component other than the water of water draws goes on with RL(j)
    // alone (its going-on factor is 1), so its rows are formed in one
    // branch-free loop along the stages; that water takes its factors.
    thread_local std::vector<double> rl_j_kept, rv_next_kept;
    thread_local std::vector<char> lower_stands_kept;
    double* const rl_j = kept_buffer(rl_j_kept, n, 0.0);
    double* const rv_next = kept_buffer(rv_next_kept, n, 0.0);
    char* const lower_stands = kept_buffer(lower_stands_kept, n, char{0});
    for (Index j = 1; j < nstg; ++j) {
        const auto at = static_cast<std::size_t>(j - 1);
        rl_j[at] = w.rl(j);
        rv_next[at] = w.rv(j + 1);
        lower_stands[at] = w.kwl(j) || w.kwv(j + 1);
    }
    const bool water_draws = o.water_draw_factors && w.iwd.data() != nullptr;
    const double* const s_j = a.s;
    for (Index k = first; k <= last; ++k) {
        if (!in_range(k)) continue;
        const bool factored = water_draws && k == iwr;
        const double* const ak = &w.alpha(1, k);
        double* const dk = &w.diag(1, k);
        double* const uk = &w.upper(1, k);
        double* const sk = &w.super(1, k);
        double* const lk = &w.lower(1, k);
        for_each_section(a.nsec, w.nss, [&](Index, const StageRange& sec) {
            if (sec.empty()) return;
            uk[sec.first - 1] = 0.0;
            sk[sec.last - 1] = 0.0;
            if (factored) {
                for (Index j = sec.first; j <= sec.last; ++j) {
                    const double inv = 1.0 / w.strip(j, k);
                    dk[j - 1] = inv;
                    if (j == sec.last) continue;
                    const double factor = water_draw_factor(w, o, iwr, j, k);
                    const double rlp = w.rl(j) * factor;
                    sk[j - 1] = -w.rv(j + 1);
                    uk[j] = rlp * inv;
                    lk[j - 1] = w.kwl(j) || w.kwv(j + 1) || factor != 1.0
                                    ? (1.0 - w.rv(j + 1) * rlp) * inv
                                    : 0.0;
                }
                return;
            }
            for (Index j = sec.first - 1; j < sec.last - 1; ++j) {
                const auto at = static_cast<std::size_t>(j);
                const double inv = 1.0 / component_strip(s_j[j], ak[j]);
                dk[j] = inv;
                sk[j] = -rv_next[at];
                uk[j + 1] = rl_j[at] * inv;
                lk[j] = lower_stands[at] ? (1.0 - rv_next[at] * rl_j[at]) * inv : 0.0;
            }
            dk[sec.last - 1] = 1.0 / component_strip(s_j[sec.last - 1], ak[sec.last - 1]);
        });
    }

    // The decanter row of the water while free water is present. Its return
    // to stage 2 exists only when stage 2 belongs to section 1.
    const Index iw = fw.water;
    if (fw.water_pass && present && iw >= first && iw <= last) {
        const bool stage2_in_section1 = a.nsec >= 1 && w.nss(1) >= 2;
        const double w7 = w12.free_water_return_ratio;
        w.diag(1, iw) = 1.0;
        w.rhs(1, iw) -= w12.dissolved_water + fw.cq * w.v(1) * w.strip(1, iw);
        if (stage2_in_section1) {
            w.lower(1, iw) = 1.0 - w.rv(2) * w7;
            w.super(1, iw) = -w.rv(2);
            w.upper(2, iw) = w7;
            w.rhs(2, iw) += w12.dissolved_water * w.rl(1);
        }
    }

    const Logical water_pass = Logical::of(fw.water_pass);
    LTRIDG(w.nc, nstg, a.nsec, a.nss, a.upper, a.diag, a.upper, a.diag, a.lower, w.v(1),
           water_pass);

    for (Index k = first; k <= last; ++k) {
        if (!in_range(k)) continue;
        // The items' coefficients in the bordered columns of component k.
        for (std::size_t e = 0; e < items.size(); ++e) {
            const BorderItem& it = items[e];
            const Index m = it.draw;
            const double fw_m = water_draw_factor(w, o, iwr, m, k);
            double coef = 0.0;
            switch (it.kind) {
            case 1: coef = -w.rl(m) * fw_m / w.strip(m, k); break;
            case 2: coef = -w.rv(m); break;
            case 3: coef = -it.ratio * (1.0 - w.rl(m)) / w.strip(m, k) * fw_m; break;
            default: coef = -it.ratio * (1.0 - w.rv(m)); break;
            }
            entries[e] = {it.row, it.col, coef};
        }
        double* const zk = ncon > 0 ? &w.border(1, 1, k) : nullptr;
        if (!solve_bordered(nstg, w.upper.col(k).data(), w.super.col(k).data(),
                            w.diag.col(k).data(), ncon, a.icon, entries.data(),
                            static_cast<Index>(entries.size()), zk, w.rhs.col(k).data(),
                            w.vi.col(k).data(), a.sweep))
            return BalanceOutcome::zero_pivot;
        if (o.raw_solutions != nullptr)
            std::copy_n(&w.vi(1, k), nstg, o.raw_solutions + (k - 1) * nstg);

        // Free water forms, vanishes or is decanted.
        if (fw.water_pass && k == iw) {
            const double s1 = w.strip(1, iw);
            if (!DU_MFRC13.free_water_present) {
                w.li(1, iw) = w.vi(1, iw) / s1;
                const double xw = w.li(1, iw) / (fw.sumnw + w.li(1, iw));
                const double margin = o.relative_appearance_margin ? 1.0e-4 * fw.xd : 1.0e-4;
                if (xw >= fw.xd && std::fabs(xw - fw.xd) >= margin) {
                    ++fw.appearances;
                    if (fw.appearances <= o.appearance_limit) {
                        DU_MFRC13.free_water_present = kTrue;
                        restart = true;
                        return BalanceOutcome::solved;
                    }
                    if (o.report_further_appearance) UU_MFRAC6.balance_not_converged = 1;
                }
            } else if (w.vi(1, iw) < 0.0) {
                DU_MFRC13.free_water_present = kFalse;
                DU_MFRC12.returned_free_water = 0.0;
                DU_MFRC12.decanted_free_water = 0.0;
                DU_MFRC12.dissolved_water_difference = 0.0;
                restart = true;
                return BalanceOutcome::solved;
            } else {
                DU_MFRC12.decanted_free_water = w.vi(1, iw);
                DU_MFRC12.returned_free_water = w12.free_water_return_ratio * w.vi(1, iw);
                DU_MFRC12.dissolved_water_difference = fw.cq - w12.dissolved_water;
                w.vi(1, iw) = s1 * fw.cq;
            }
        }

        clip_component(nstg, a.s, &w.alpha(1, k), &w.vi(1, k), &w.li(1, k));
        if (fw.water >= 1 && k != fw.water) fw.sumnw += w.li(1, k);
    }
    return BalanceOutcome::solved;
}

// What a pass asked to hold keeps for the Jacobian columns that follow it.
struct Held {
    bool valid = false;
    Index nstg = 0, nc = 0, ncon = 0;
    std::vector<double> s;      // S (NSTG)
    std::vector<double> v;      // each component's solution before clipping (NSTG, NC)
    std::vector<double> rinv;   // each component's reciprocal pivots (NSTG, NC)
    // Each component's bordered columns and coupling factors as
    // hold_coupling lays them out: (NCON, NSTG, NC) and (NCON, NCON, NC).
    std::vector<double> zt, g;
    // Each component's ratios of its stage system's inverse (twisted_factors),
    // (NSTG, NC) each; twisted is false where some component other than the
    // water has none usable, and every column then sweeps.
    std::vector<double> down, up, ginv;
    bool twisted = false;
};
Held held;
HeldBalances requested = HeldBalances::none;
Index requested_stage = 0;
std::int64_t from_held_count = 0;
bool held_columns = true;

// The column sums of component k's stage system, each formed from the
// shares that leave the stage's column (1 - RV of its vapour, 1 - RL' of
// its liquid) so that a column whose flows pass on whole sums to its
// exact small remainder: twisted_factors reads them.
void column_sums(const BalanceArrays& a, const BalanceViews& w, Index k, double* cs) {
    const BalancePassOptions o{};
    const Index iwr = free_water_position(w.nc);
    for_each_section(a.nsec, w.nss, [&](Index l, const StageRange& sec) {
        for (Index j = sec.first; j <= sec.last; ++j) {
            const double vapour = j > sec.first ? 1.0 - w.rv(j) : l == 1 ? w.v(1) : 1.0;
            const double rlp = j < sec.last ? w.rl(j) * water_draw_factor(w, o, iwr, j, k) : 0.0;
            cs[j - 1] = vapour + (1.0 - rlp) / w.strip(j, k);
        }
    });
}

bool held_serves(const BalanceArrays& a, Index m) {
    if (!held.valid || held.nstg != a.nstg || held.nc != a.nc || held.ncon != *a.ncon) return false;
    if (m < 1 || m > a.nstg || !usable_stripping_factor(a.s[m - 1])) return false;
    for (Index j = 1; j <= a.nstg; ++j)
        if (j != m && a.s[j - 1] != held.s[j - 1]) return false;
    return true;
}

// The pass for S(m) moved alone, by the rank-one change of the held factors.
void column_from_held(const BalanceArrays& a, const BalanceViews& w, Index m, FreeWaterPass& fw) {
    const BalancePassOptions o{};
    const Index nstg = w.nstg, ncon = *a.ncon;
    const Index iwr = free_water_position(w.nc);

    // Where stage m's liquid goes besides its own row: the next stage of its
    // section, and the items of kinds 1 and 3 drawn from it.
    bool passes_on = false;
    StageRange section{m, m};
    for_each_section(a.nsec, w.nss, [&](Index, const StageRange& sec) {
        if (m >= sec.first && m < sec.last) passes_on = true;
        if (m >= sec.first && m <= sec.last) section = sec;
    });
    struct Share {
        Index row;
        bool whole;     // kind 1: RL' of it; kind 3: rho (1 - RL) of it
        double ratio;
    };
    std::vector<Share> shares;
    const RatioBasis basis = pass_on_basis(a);
    // The first row where that liquid goes; the rows above it are zero.
    Index first = m;
    for (Index j = 1; j <= nstg; ++j)
        for_each_entering(a.table, j, basis, [&](Index kind, const AttachedItem& it) {
            if (it.draw_stage == m && (kind == 1 || kind == 3)) {
                shares.push_back({j, kind == 1, it.ratio});
                first = std::min(first, j);
            }
        });

    // The components are swept a block at a time (sweep_components); a
    // component whose factor at stage m does not move keeps the held flows.
    constexpr Index kBlock = 8;
    std::vector<double> cols(static_cast<std::size_t>(kBlock * nstg)),
        xp(static_cast<std::size_t>(kBlock * ncon));
    const std::size_t zsize = static_cast<std::size_t>(ncon * nstg),
                      gsize = static_cast<std::size_t>(ncon * ncon);
    const double s_held = held.s[static_cast<std::size_t>(m - 1)], s_now = w.s(m);
    // Where the liquid goes to its own row and the next stage's alone, each
    // component's change is a column of its system's inverse and the next
    // one's, carried outwards by the held ratios: one multiply per stage in
    // place of a forward and a backward sweep. The items drawn from m put
    // their rows in as well: those columns sweep. So do the columns of the
    // profile formulation, whose inside loops turn on differences in the
    // Jacobian far below its truncation error (as its stage enthalpies, it
    // keeps the passes it had): a column wet on every stage went from 8 to
    // 11 outside iterations on the columns' round-off alone.
    const bool twisted =
        held.twisted && shares.empty() && !static_cast<bool>(DU_MFRC13.profile_formulation);
    double next[kBlock];
    const double *down[kBlock], *up[kBlock], *ginv[kBlock];
    Index k = 1;
    while (k <= w.nc) {
        Index ks[kBlock];
        double ds[kBlock];
        const double *p[kBlock], *q[kBlock], *rinv[kBlock], *zt[kBlock], *g[kBlock];
        double *b[kBlock], *col[kBlock];
        Index nb = 0;
        for (; k <= w.nc && nb < kBlock; ++k) {
            if (k == fw.water) continue;   // solved in its own pass after the others
            const double d = 1.0 / component_strip(s_now, w.alpha(m, k)) -
                             1.0 / component_strip(s_held, w.alpha(m, k));
            double* const vk = &w.vi(1, k);
            const double* const v0 = held.v.data() + (k - 1) * nstg;
            if (d == 0.0) {
                std::copy_n(v0, nstg, vk);
                continue;
            }
            // Where the liquid of stage m goes, per unit of it.
            double* const bk = &w.rhs(1, k);
            const double factor = water_draw_factor(w, o, iwr, m, k);
            const double rlp = w.rl(m) * factor;
            if (twisted) {
                const std::size_t at = static_cast<std::size_t>((k - 1) * nstg);
                next[nb] = -rlp;
                down[nb] = held.down.data() + at;
                up[nb] = held.up.data() + at;
                ginv[nb] = held.ginv.data() + at;
            } else {
                std::fill_n(bk, nstg, 0.0);
                bk[m - 1] = 1.0;
                if (passes_on) bk[m] -= rlp;
                for (const Share& sh : shares)
                    bk[sh.row - 1] -= sh.whole ? rlp : sh.ratio * (1.0 - w.rl(m)) * factor;
            }
            ks[nb] = k;
            ds[nb] = d;
            p[nb] = &w.upper(1, k);
            q[nb] = &w.super(1, k);
            rinv[nb] = held.rinv.data() + (k - 1) * nstg;
            zt[nb] = held.zt.data() + static_cast<std::size_t>(k - 1) * zsize;
            g[nb] = held.g.data() + static_cast<std::size_t>(k - 1) * gsize;
            b[nb] = bk;
            col[nb] = cols.data() + nb * nstg;
            ++nb;
        }
        if (twisted)
            twisted_columns(nstg, nb, down, up, ginv, next, m, section.first, section.last, b);
        else
            sweep_components(nstg, nb, p, q, rinv, b, first - 1);
        solve_swept_components(nstg, ncon, a.icon, nb, zt, g, b, col, xp.data());
        for (Index c = 0; c < nb; ++c) {
            const Index kc = ks[c];
            const double* const v0 = held.v.data() + (kc - 1) * nstg;
            const double* const cc = col[c];
            const double f = ds[c] * v0[m - 1] / (1.0 + ds[c] * cc[m - 1]);
            double* const vk = &w.vi(1, kc);
            for (Index j = 0; j < nstg; ++j) vk[j] = v0[j] - f * cc[j];
        }
    }
    // Clipped as a full pass clips them.
    for (Index kc = 1; kc <= w.nc; ++kc) {
        if (kc == fw.water) continue;
        clip_component(nstg, a.s, &w.alpha(1, kc), &w.vi(1, kc), &w.li(1, kc));
        if (fw.water >= 1) fw.sumnw += w.li(1, kc);
    }
}

// The water pass, with the non-water liquid of stage 1 known.
BalanceOutcome water_pass(const BalanceArrays& a, const BalanceViews& w,
                          const BalancePassOptions& options, FreeWaterPass& fw) {
    if (fw.water < 1) return BalanceOutcome::solved;
    bool restart = false;
    DU_MFRC12.dissolved_water = fw.sumnw / (1.0 / fw.xd - 1.0);
    fw.cq = fw.sumnw / (1.0 / fw.x1 - 1.0);
    fw.water_pass = true;
    do {
        if (solve_range(a, w, options, fw, fw.water, fw.water, 0, restart) ==
            BalanceOutcome::zero_pivot)
            return BalanceOutcome::zero_pivot;
    } while (restart);
    return BalanceOutcome::solved;
}

// The pass for the stage stripping factor of stage m moved alone: the
// rank-one solves from the held factors, then the water's own pass.
BalanceOutcome column_pass(const BalanceArrays& a, Index m, FreeWaterPass& fw) {
    const BalanceViews w(a);
    fw.water_pass = false;
    fw.sumnw = 0.0;
    fw.cq = 0.0;
    column_from_held(a, w, m, fw);
    return water_pass(a, w, BalancePassOptions{}, fw);
}

WetStages wet_request;
bool wet_requested = false;

// The water's flows of a column whose stages may hold free water
// (request_wet_stages), over the non-water flows the pass solved. Returns
// false, leaving the pass's water as it is, where the request does not
// apply or every stage ends dry with its share R at 1.
bool solve_wet_water(const BalanceArrays& a, const WetStages& wet, Index iw, const double* r_) {
    const Index nstg = a.nstg, nc = a.nc;
    if (iw < 1 || iw > nc || r_ == nullptr || wet.organic_alpha == nullptr ||
        wet.water_alpha == nullptr || wet.flags == nullptr)
        return false;
    const BalanceViews w(a);
    const BalancePassOptions o{};
    const Mat<const double> ao(wet.organic_alpha, nc, nstg);
    const Vec<const double> af(wet.water_alpha, nstg), r(r_, nstg);
    const Vec<const std::int64_t> flag(wet.flags, nstg);
    const auto n = static_cast<std::size_t>(nstg);

    std::vector<char> may(n, 0), wet_now(n, 0);
    bool any = false, shares_whole = true;
    for (Index j = 1; j <= nstg; ++j) {
        const auto at = static_cast<std::size_t>(j - 1);
        const bool draw = w.iwd.data() != nullptr && w.iwd(j) > 0;
        may[at] = flag(j) > 0 && !draw && ao(iw, j) > 0.0 && af(j) > 0.0;
        if (!may[at]) continue;
        any = true;
        wet_now[at] = r(j) < 1.0;
        shares_whole = shares_whole && r(j) >= 1.0;
    }
    if (!any) return false;

    // The liquid other than water, and the water fed, of every stage.
    std::vector<double> lnw(n, 0.0), feed(n, 0.0);
    for (Index k = 1; k <= nc; ++k) {
        if (k == iw) continue;
        for (Index j = 1; j <= nstg; ++j) lnw[static_cast<std::size_t>(j - 1)] += w.li(j, k);
    }
    Index feed_column = 0;
    for (Index j = 1; j <= nstg; ++j)
        if (!w.nofeed(j)) feed[static_cast<std::size_t>(j - 1)] = w.fi(iw, ++feed_column);

    // Stage j's balance in its liquid water l, its vapour water sig l + gam:
    //   e(j) (sig(j) l(j) + gam(j)) + l(j) - RL'(j-1) l(j-1)
    //       - RV(j+1) (sig(j+1) l(j+1) + gam(j+1)) = f(j),
    // a tridiagonal system per section whose matrix is column-wise
    // diagonally dominant, solved without pivoting.
    std::vector<double> sig(n), gam(n), l(n), cp(n), dp(n);
    bool coupled_failed = false;
    // Sections coupled by items: the same balances in the vapour water v,
    // with l = (v - gam) / sig on every stage, laid out as the pass lays
    // out every component (the stripping factor sig in place of s ALPHA,
    // the constant part of each liquid on the right-hand side) and solved
    // with the items' bordered columns.
    const Index ncon = *a.ncon;
    std::vector<double> up(n), sup(n), dia(n), low(n), rhs(n), vw(n), sweep(n),
        z(n * static_cast<std::size_t>(std::max<Index>(ncon, 1)));
    const std::vector<BorderItem> items = entering_items(a, w);
    std::vector<BorderEntry> entries(items.size());
    const auto solve_coupled = [&] {
        // The constant part of stage j's liquid, -gam / sig.
        const auto lconst = [&](Index j) {
            const auto at = static_cast<std::size_t>(j - 1);
            return gam[at] != 0.0 ? -gam[at] / sig[at] : 0.0;
        };
        rhs = feed;
        for_each_section(a.nsec, w.nss, [&](Index, const StageRange& sec) {
            if (sec.empty()) return;
            up[static_cast<std::size_t>(sec.first - 1)] = 0.0;
            sup[static_cast<std::size_t>(sec.last - 1)] = 0.0;
            for (Index j = sec.first; j <= sec.last; ++j) {
                const auto at = static_cast<std::size_t>(j - 1);
                const double inv = 1.0 / sig[at];
                dia[at] = inv;
                rhs[at] -= lconst(j);
                if (j == sec.last) continue;
                const double factor = water_draw_factor(w, o, iw, j, iw);
                const double rlp = w.rl(j) * factor;
                sup[at] = -w.rv(j + 1);
                up[at + 1] = rlp * inv;
                rhs[at + 1] += rlp * lconst(j);
                low[at] = w.kwl(j) || w.kwv(j + 1) || factor != 1.0
                              ? (1.0 - w.rv(j + 1) * rlp) * inv
                              : 0.0;
            }
        });
        LTRIDG(1, nstg, a.nsec, a.nss, up.data(), dia.data(), up.data(), dia.data(), low.data(),
               w.v(1), kFalse);
        for (std::size_t e = 0; e < items.size(); ++e) {
            const BorderItem& it = items[e];
            const Index m = it.draw;
            const auto am = static_cast<std::size_t>(m - 1);
            const double fw_m = water_draw_factor(w, o, iw, m, iw);
            double coef = 0.0;
            switch (it.kind) {
            case 1:
                coef = -w.rl(m) * fw_m / sig[am];
                rhs[static_cast<std::size_t>(it.row - 1)] += w.rl(m) * fw_m * lconst(m);
                break;
            case 2: coef = -w.rv(m); break;
            case 3:
                coef = -it.ratio * (1.0 - w.rl(m)) / sig[am] * fw_m;
                rhs[static_cast<std::size_t>(it.row - 1)] +=
                    it.ratio * (1.0 - w.rl(m)) * fw_m * lconst(m);
                break;
            default: coef = -it.ratio * (1.0 - w.rv(m)); break;
            }
            entries[e] = {it.row, it.col, coef};
        }
        if (!solve_bordered(nstg, up.data(), sup.data(), dia.data(), ncon, a.icon, entries.data(),
                            static_cast<Index>(entries.size()), z.data(), rhs.data(), vw.data(),
                            sweep.data())) {
            coupled_failed = true;
            return;
        }
        for (Index j = 1; j <= nstg; ++j) {
            const auto at = static_cast<std::size_t>(j - 1);
            l[at] = (vw[at] - gam[at]) / sig[at];
        }
    };
    const auto solve = [&] {
        for (Index j = 1; j <= nstg; ++j) {
            const auto at = static_cast<std::size_t>(j - 1);
            if (!may[at]) {
                sig[at] = w.strip(j, iw);
                gam[at] = 0.0;
            } else if (wet_now[at]) {
                sig[at] = w.s(j) * af(j);
                gam[at] = sig[at] * lnw[at];
            } else {
                sig[at] = w.s(j) * ao(iw, j);
                gam[at] = 0.0;
            }
        }
        if (ncon > 0) {
            solve_coupled();
            return;
        }
        for_each_section(a.nsec, w.nss, [&](Index, const StageRange& sec) {
            if (sec.empty()) return;
            for (Index j = sec.first; j <= sec.last; ++j) {
                const auto at = static_cast<std::size_t>(j - 1);
                const double e = j == 1 ? w.v(1) : 1.0;
                double diag = e * sig[at] + 1.0;
                double rhs = feed[at] - e * gam[at];
                double sup = 0.0;
                if (j < sec.last) {
                    sup = -w.rv(j + 1) * sig[at + 1];
                    rhs += w.rv(j + 1) * gam[at + 1];
                }
                if (j > sec.first) {
                    const double sub = -w.rl(j - 1) * water_draw_factor(w, o, iw, j - 1, iw);
                    diag -= sub * cp[at - 1];
                    rhs -= sub * dp[at - 1];
                }
                cp[at] = sup / diag;
                dp[at] = rhs / diag;
            }
            l[static_cast<std::size_t>(sec.last - 1)] = dp[static_cast<std::size_t>(sec.last - 1)];
            for (Index j = sec.last - 1; j >= sec.first; --j) {
                const auto at = static_cast<std::size_t>(j - 1);
                l[at] = dp[at] - cp[at] * l[at + 1];
            }
        });
    };
    // A stage is wet where its dry vapour would exceed the wet one. A held
    // set keeps its stages, but for a wet one whose vapour would take more
    // water than reaches it (its liquid's water below 0): it turns dry.
    const bool holding = wet.hold && wet.wet_set != nullptr;
    const Vec<std::int64_t> kept(wet.wet_set, nstg);
    if (holding)
        for (Index j = 1; j <= nstg; ++j) {
            const auto at = static_cast<std::size_t>(j - 1);
            wet_now[at] = may[at] && kept(j) > 0;
        }
    bool ends_wet = false;
    for (Index pass = 0; pass <= nstg + 1; ++pass) {
        solve();
        bool moved = false;
        ends_wet = false;
        for (Index j = 1; j <= nstg; ++j) {
            const auto at = static_cast<std::size_t>(j - 1);
            if (!may[at]) continue;
            const bool want = holding ? wet_now[at] && l[at] >= 0.0
                                      : l[at] * (ao(iw, j) - af(j)) > af(j) * lnw[at];
            moved = moved || want != static_cast<bool>(wet_now[at]);
            wet_now[at] = want;
            ends_wet = ends_wet || want;
        }
        if (!moved) break;
    }
    if (coupled_failed) return false;
    if (!holding && wet.wet_set != nullptr)
        for (Index j = 1; j <= nstg; ++j) kept(j) = wet_now[static_cast<std::size_t>(j - 1)];
    if (!ends_wet && shares_whole) return false;
    solve();
    if (coupled_failed) return false;
    for (Index j = 1; j <= nstg; ++j) {
        const auto at = static_cast<std::size_t>(j - 1);
        const double lj = std::max(l[at], 0.0);
        w.li(j, iw) = lj;
        w.vi(j, iw) =
            !may[at] && strip_floored(w.s(j), w.alpha(j, iw)) ? 0.0 : sig[at] * lj + gam[at];
    }
    return true;
}

}  // namespace

void request_held_balances(HeldBalances mode, Index stage) {
    requested = mode;
    requested_stage = stage;
}

std::int64_t balances_from_held() { return from_held_count; }

void set_held_balance_columns(bool on) { held_columns = on; }

void request_wet_stages(const WetStages& wet) {
    wet_request = wet;
    wet_requested = true;
}

bool usable_stripping_factor(double s) { return s > 0.0 && std::isnormal(s); }

void free_water_solubilities(double t1, double tref1, double& x1, double& xd) {
    const Mfrc12Block& w = DU_MFRC12;
    x1 = std::exp(w.stage1_solubility_a + w.stage1_solubility_b * (1.0 / t1 - 1.0 / tref1));
    if (given(w.head_solubility_temperature) && DU_MFRC30.first_section_subcooling == 0)
        xd = std::exp(w.head_solubility_a +
                      w.head_solubility_b * (1.0 / w.head_solubility_temperature - 1.0 / tref1));
    else
        xd = x1;
}

void build_connection_list(const BalanceArrays& a) {
    const Vec<std::int64_t> icon(a.icon, a.natt);
    for (Index c = 1; c <= a.natt; ++c) icon(c) = 0;
    Index ncon = 0;
    const RatioBasis basis = pass_on_basis(a);
    for (Index j = 1; j <= a.nstg; ++j) {
        for_each_entering(a.table, j, basis, [&](Index, const AttachedItem& it) {
            for (Index c = 1; c <= ncon; ++c)
                if (icon(c) == it.draw_stage) return;
            if (ncon < a.natt) icon(++ncon) = it.draw_stage;
        });
    }
    std::sort(icon.data(), icon.data() + ncon);
    *a.ncon = ncon;
}

bool connection_list_usable(const BalanceArrays& a) {
    const Index ncon = *a.ncon;
    if (ncon < 0 || ncon > a.natt) return false;
    const Vec<std::int64_t> icon(a.icon, a.natt);
    for (Index c = 1; c <= ncon; ++c) {
        if (icon(c) < 1 || icon(c) > a.nstg) return false;
        if (c > 1 && icon(c) <= icon(c - 1)) return false;
    }
    bool complete = true;
    const RatioBasis basis = pass_on_basis(a);
    for (Index j = 1; j <= a.nstg && complete; ++j) {
        for_each_entering(a.table, j, basis, [&](Index, const AttachedItem& it) {
            if (connection_position(icon, ncon, it.draw_stage) == 0) complete = false;
        });
    }
    return complete;
}

BalanceOutcome component_balance_pass(const BalanceArrays& a, const BalancePassOptions& options,
                                      FreeWaterPass& fw) {
    // Every balance divides by the stripping factors: one that is zero,
    // negative, infinite or not a number would turn the flows into NaNs.
    const Vec<const double> s(a.s, a.nstg);
    for (Index j = 1; j <= a.nstg; ++j) {
        if (usable_stripping_factor(s(j))) continue;
        UU_MFRAC6.balance_not_converged = 1;
        if (message_wanted(options.routine, Severity::input_error, 2))
            write_message({" THE STRIPPING FACTOR OF STAGE " + std::to_string(j) +
                               " IS NOT A POSITIVE NUMBER:",
                           " THE COMPONENT BALANCES ARE NOT SOLVED."});
        return BalanceOutcome::refused;
    }

    const BalanceViews w(a);
    fw.water_pass = false;
    fw.sumnw = 0.0;
    fw.cq = 0.0;
    bool restart = false;
    if (solve_range(a, w, options, fw, 1, a.nc, fw.water, restart) == BalanceOutcome::zero_pivot)
        return BalanceOutcome::zero_pivot;
    return water_pass(a, w, options, fw);
}

void split_excess_water(double x1w, double li1w, double sumnw, double rl1, double tref1) {
    Mfrc12Block& w = DU_MFRC12;
    const double x2 =
        std::exp(w.head_solubility_a +
                 w.head_solubility_b * (1.0 / w.head_solubility_temperature - 1.0 / tref1));
    if (x2 > x1w) {
        w.returned_excess_water = 0.0;
        return;
    }
    const double lt = sumnw + li1w;
    const double ex = (x1w - x2) * lt / (1.0 - x2);
    DU_MFRAC7.top_liquid_flow = lt;
    w.dissolved_water = x2 * (lt - ex);
    w.returned_excess_water = rl1 * ex;
}

void CMBMFR(const std::int64_t& natt, const double* fi, const Logical* nofeed,
            const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
            const std::int64_t* ncnt4, const Logical* kwl, const Logical* kwv,
            const std::int64_t* nss_, const double* alpha_, double* v_, const double*,
            const double*, const double* rl_, const double* rv, const std::int64_t& nc,
            const std::int64_t& nstg, const std::int64_t& nsec, std::int64_t& ncon, const void*,
            const double* s, const void*, double* li_, double* vi_, double* x_, double* y_,
            std::int64_t* icon, double* upper, double* diag, double* rhs, double* lower,
            double* border, double* super, const void*, double* sweep, double* kb_,
            const double*, const double*, const double* tref_, const void*, const void*,
            const double* t_, const void*, const double*, const double*, const double*,
            const double*, const void*, const void*, const void*, const void*, const void*,
            const void*, const void*, const void*, const void*, const std::int64_t* map,
            const std::int64_t* list, const std::int64_t* ptr, const void*, const void*,
            const void*, double* l_, const double* fatt, double* rw_, const std::int64_t* iwd_,
            const double* fwd_, double* wd_, double* xwd_, const std::int64_t& mode, const void*,
            const void*, const void*) {
    UU_MFRAC6.balance_not_converged = 0;
    const bool wet_asked = wet_requested;
    const WetStages wet = wet_request;
    wet_requested = false;

    // A column description the balances cannot be laid out on is refused
    // before any array is touched.
    const Vec<const std::int64_t> nss(nss_, nsec > 0 ? nsec : 0);
    if (nstg < 1 || nc < 0 || natt < 0 || !sections_cover(nsec, nss, nstg, 1)) {
        UU_MFRAC6.balance_not_converged = 1;
        if (message_wanted("CMBMFR", Severity::input_error, 1))
            write_message({" THE COLUMN SECTIONS DO NOT COVER THE STAGES OF THE COLUMN:",
                           " THE COMPONENT BALANCES ARE NOT SOLVED."});
        return;
    }

    const Mat<const double> alpha(alpha_, nstg, nc);
    const Vec<double> v(v_, nstg), kb(kb_, nstg), l(l_, nstg);
    const Vec<const double> rl(rl_, nstg), tref(tref_, nstg), t(t_, nstg);
    const Mat<double> li(li_, nstg, nc), vi(vi_, nstg, nc), x(x_, nstg, nc), y(y_, nstg, nc);
    const double tol = zero_tolerance();

    const BalanceArrays a{
        .natt = natt, .nc = nc, .nstg = nstg, .nsec = nsec, .fi = fi, .nofeed = nofeed,
        .table = AttachmentTable{natt, nstg, {ncnt1, ncnt2, ncnt3, ncnt4}, ptr, list, map},
        .fatt = fatt, .kwl = kwl, .kwv = kwv, .nss = nss_, .alpha = alpha_, .v = v_, .rl = rl_,
        .rv = rv, .s = s, .ncon = &ncon, .icon = icon, .li = li_, .vi = vi_, .upper = upper,
        .diag = diag, .rhs = rhs, .lower = lower, .border = border, .super = super,
        .sweep = sweep, .iwd = iwd_, .fwd = fwd_};

    const double v1_entry = v(1);
    v(1) = DU_MFRAC7.top_vapour_fraction_spec < tol ? 0.0 : 1.0;

    const HeldBalances request = requested;
    requested = HeldBalances::none;
    // Held factors belong to the connection list they were formed on, which
    // served the items of the held pass; a column pass moves a stripping
    // factor alone, so the list still serves them.
    const bool from_held = held_columns && request == HeldBalances::column &&
                           !DU_MFRAC5.rebuild_connections && held_serves(a, requested_stage);

    // The connection list is rebuilt on request, and also when the kept list
    // cannot serve the items as they stand.
    const bool rebuilt =
        DU_MFRAC5.rebuild_connections || (!from_held && !connection_list_usable(a));
    if (rebuilt) {
        DU_MFRAC5.rebuild_connections = kFalse;
        build_connection_list(a);
    }

    DU_MFRC12.returned_free_water = 0.0;
    DU_MFRC12.decanted_free_water = 0.0;
    FreeWaterPass fw;
    fw.water = separate_water_component(nc);
    if (fw.water >= 1) free_water_solubilities(t(1), tref(1), fw.x1, fw.xd);

    if (from_held) ++from_held_count;
    BalancePassOptions options{};
    if (request == HeldBalances::hold) {
        held.v.resize(static_cast<std::size_t>(nstg * nc));
        options.raw_solutions = held.v.data();
    }
    if (!from_held) held.valid = false;
    const BalanceOutcome outcome = from_held ? column_pass(a, requested_stage, fw)
                                             : component_balance_pass(a, options, fw);
    if (options.raw_solutions != nullptr && outcome == BalanceOutcome::solved) {
        held.valid = true;
        held.nstg = nstg;
        held.nc = nc;
        held.ncon = ncon;
        held.s.assign(s, s + nstg);
        held.rinv.resize(held.v.size());
        const std::size_t zsize = static_cast<std::size_t>(ncon * nstg),
                          gsize = static_cast<std::size_t>(ncon * ncon);
        held.zt.resize(zsize * static_cast<std::size_t>(nc));
        held.g.resize(gsize * static_cast<std::size_t>(nc));
        const Arr3<const double> z(border, nstg, natt > 0 ? natt : 1, nc);
        held.down.resize(held.v.size());
        held.up.resize(held.v.size());
        held.ginv.resize(held.v.size());
        held.twisted = true;
        const BalanceViews views(a);
        std::vector<double> colsum(static_cast<std::size_t>(nstg));
        for (Index k = 1; k <= nc; ++k) {
            const std::size_t at = static_cast<std::size_t>((k - 1) * nstg);
            reciprocal_pivots(nstg, diag + at, held.rinv.data() + at);
            // The water's columns are its own pass's; it needs no ratios.
            if (k != fw.water) {
                column_sums(a, views, k, colsum.data());
                if (!twisted_factors(nstg, upper + at, super + at, diag + at, colsum.data(),
                                     held.down.data() + at, held.up.data() + at,
                                     held.ginv.data() + at))
                    held.twisted = false;
            }
            if (ncon > 0)
                hold_coupling(nstg, ncon, icon, &z(1, 1, k),
                              held.zt.data() + static_cast<std::size_t>(k - 1) * zsize,
                              held.g.data() + static_cast<std::size_t>(k - 1) * gsize);
        }
    }
    if (wet_asked && outcome == BalanceOutcome::solved && DU_MFRC13.profile_formulation)
        solve_wet_water(a, wet, free_water_position(nc), rw_);
    switch (outcome) {
    case BalanceOutcome::solved: break;
    case BalanceOutcome::zero_pivot:
        // The remaining flows would be stale: stop here and say so.
        UU_MFRAC6.balance_not_converged = 1;
        v(1) = v1_entry;
        return;
    case BalanceOutcome::refused:   // reported by the pass; no flow was written
        v(1) = v1_entry;
        return;
    }

    // Totals, mole fractions and base K-values.
    stage_fractions(nstg, nc, li_, vi_, alpha_, x_, y_, kb_, l_, v_, [](Index) { return false; });

    // Water draws of the profile formulation.
    const Index iwr = free_water_position(nc);
    if (DU_MFRC13.profile_formulation && iwr >= 1 && iwd_ != nullptr) {
        const Vec<const std::int64_t> iwd(iwd_, nstg);
        const Vec<const double> fwd(fwd_);
        const Vec<double> rw(rw_, nstg), wd(wd_);
        const Mat<double> xwd(xwd_, nc);
        for (Index j = 1; j <= nstg; ++j) {
            const Index q = iwd(j);
            if (q <= 0) continue;
            wd(q) = (1.0 - fwd(q)) * li(j, iwr);
            // A stage without liquid leaves its (empty) liquid as it is.
            const double r = l(j) >= tol ? (l(j) - wd(q)) / l(j) : 1.0;
            for (Index k = 1; k <= nc; ++k)
                if (k != iwr) xwd(k, q) = x(j, k) / r;
            xwd(iwr, q) = std::max((x(j, iwr) - 1.0 + r) / r, 1.0e-30);
            if (mode != 2) rw(j) = r;
        }
    }

    // The decanter balance of the head stage. Without a separate water
    // component (none in the list, or the profile formulation) there is no
    // decanter to balance.
    const Mfrc12Block& w12 = DU_MFRC12;
    if (fw.water >= 1) {
        if (DU_MFRC30.first_section_subcooling == 0) {
            if (given(w12.head_solubility_temperature))
                l(1) -= w12.dissolved_water_difference;
            DU_MFRC12.returned_excess_water = 0.0;
        } else if (!is_rmiss(w12.head_solubility_temperature)) {
            split_excess_water(x(1, fw.water), li(1, fw.water), fw.sumnw, rl(1), tref(1));
        } else {
            DU_MFRC12.returned_excess_water = 0.0;
        }
    } else {
        DU_MFRC12.returned_excess_water = 0.0;
    }

    if (TPSR_MFRAC4.component_balances >= 10) {
        const TextPair title = TextPair::of("CMBMFR");
        DU_ASFPRT(title.w, x_, nstg, nc, 1);
        DU_ASFPRT(title.w, y_, nstg, nc, 2);
        DU_ASFPRT(title.w, li_, nstg, nc, 7);
        DU_ASFPRT(title.w, vi_, nstg, nc, 8);
    }
}

}  // namespace ducol
