// The end-temperature initialiser.
#include "init/end_temperature.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "common/attachments.h"
#include "common/data_area.h"
#include "common/literals.h"
#include "common/output.h"
#include "common/scratch.h"
#include "common/views.h"
#include "init/initialiser_flash.h"
#include "init/product_split.h"
#include "init/profile_fill.h"
#include "services/pp.h"
#include "services/tpsr.h"

using namespace ducol;

namespace {

using I = std::int64_t;

constexpr std::string_view kName = "XYMFIN";
constexpr std::string_view kFailureText = "PROFILE INITIALIZATIONS FAILED DUE TO FLASH FAILURES. ";
constexpr I kSecondStageFirstSite = 1, kSecondStageSecondSite = 2, kStageFlashSite = 3;
constexpr I kIncompleteMessage = 1, kNoFeedMessage = 4;

// The order in which the items entering a stage are visited when values are
// passed between sections.
constexpr I kPassOnKinds[4] = {2, 1, 3, 4};

}  // namespace

extern "C" void DU_XYMFIN(
    const std::int64_t& nsect, const std::int64_t& nst, const std::int64_t& nc,
    const std::int64_t& nfeed, const std::int64_t& n1, const std::int64_t* idxf,
    const std::int64_t* opts_, const std::int64_t* nstg_, const ducol::Logical* flg1_,
    const ducol::Logical* flg2_, const double* feed_, double* t_, const double* p_,
    double* tout_, double* x_, double* y_, double* xf_, double* yf_, double* zf_, double* zw2_,
    const double* btarget, const std::int64_t* bbasis, const void*, const std::int64_t* ncnt1,
    const std::int64_t* ncnt2, const std::int64_t* ncnt3, const std::int64_t* ncnt4,
    const std::int64_t* ptr, const std::int64_t* list, const std::int64_t* map, double* zw_,
    const ducol::Logical* nofeed_, const double* dtarget, const std::int64_t* dbasis,
    const std::int64_t* scode_,
    const double* sq_, const double& small, double& fwest, const std::int64_t* mark_,
    double* fwork, const double& wref, const double& flpar) {
    const Vec<const I> opts(opts_, 6), nstg(nstg_, nsect), scode(scode_, nsect), mark(mark_, nst);
    const Vec<const Logical> flg1(flg1_, nst), flg2(flg2_, nst), nofeed(nofeed_, nst);
    const Mat<const double> feed(feed_, nc, nfeed);
    const Vec<double> t(t_, nst), tout(tout_, nst);
    const Vec<const double> p(p_, nst), sq(sq_, nst);
    const Mat<double> x(x_, nst, nc), y(y_, nst, nc);
    const Vec<double> xf(xf_, nc), yf(yf_, nc), zf(zf_, nc), zw2(zw2_, nc), zw(zw_, nc);
    const Vec<const I> counts[4] = {Vec<const I>(ncnt1, nst), Vec<const I>(ncnt2, nst),
                                    Vec<const I>(ncnt3, nst), Vec<const I>(ncnt4, nst)};

    // A column without stages, components or a main section, or whose
    // sections hold more stages than it has, cannot be initialised.
    I staged = 0;
    bool negative = false;
    for (I c = 1; c <= nsect; ++c) {
        staged += nstg(c);
        negative = negative || nstg(c) < 0;
    }
    if (nsect < 1 || nst < 1 || nc < 1 || negative || nstg(1) < 1 || staged > nst) {
        UU_MFRAC6.column_status = kStatusInitialisationFailed;
        return;
    }

    const double tol = zero_tolerance();
    const I nb = nstg(1);
    const bool water_mode = static_cast<bool>(DU_MFRC13.free_water_mode);
    const I iw = DU_MFRC14.free_water_position >= 1 && DU_MFRC14.free_water_position <= nc
                     ? DU_MFRC14.free_water_position
                     : 0;
    const I iwf = water_mode ? iw : 0;

    auto has_feed = [&](I s) { return !static_cast<bool>(nofeed(s)); };
    // The feed column of stage s, 0 when it has none.
    auto feed_column = [&](I s) -> I {
        if (!has_feed(s)) return 0;
        I k = 0;
        for (I r = 1; r <= s; ++r)
            if (has_feed(r)) ++k;
        return k <= nfeed ? k : 0;
    };
    auto find_link = [&](I s, I mode) {
        I j = 0;
        FNDLNK(nsect, n1, nst, nc, nfeed, s, ncnt1, ncnt2, ncnt3, ncnt4, ptr, list, map, nstg_,
               feed_, nofeed_, j, mode);
        return j;
    };
    // Calls visit(J) for the draw stage J of each item entering stage s, in
    // the pass-on order, until visit returns true.
    auto visit_attached = [&](I s, auto visit) {
        for (const I kind : kPassOnKinds)
            for (I k = 1; k <= counts[kind - 1](s); ++k) {
                I j = 0;
                GETPI(n1, nst, kind, s, k, ncnt1, ncnt2, ncnt3, ncnt4, ptr, list, map, j);
                if (visit(j)) return;
            }
    };
    auto copy_rows = [&](I to, I from) {
        for (I k = 1; k <= nc; ++k) {
            x(to, k) = x(from, k);
            y(to, k) = y(from, k);
        }
    };

    // 1. Free water split by K-values only when the profile formulation is on
    // and stage 1's feed brings enough water.
    bool wsplit = static_cast<bool>(DU_MFRC13.profile_formulation);
    const I col1 = feed_column(1);
    if (iw == 0 || col1 == 0 || feed(iw, col1) < tol || feed(iw, col1) < 0.9 * wref)
        wsplit = false;
    if (DU_MFRAC2.sb_mode == imiss()) DU_MFRAC2.sb_mode = 1;

    // 2. The feed stage of the main section.
    I ifeed = 0;
    bool water_only = false;
    const I colb = feed_column(nb);
    bool feeds_liquid = false;
    for (I k = 1; colb != 0 && k <= nc; ++k)
        if (k != iwf && feed(k, colb) >= tol) feeds_liquid = true;
    if (feeds_liquid) {
        ifeed = nb;
    } else {
        water_only = colb != 0 && iwf != 0 && feed(iwf, colb) > tol;
        if (find_link(nb, 1) != 0) {
            ifeed = nb;
        } else {
            for (I s = nb - 1; s >= 1 && ifeed == 0; --s)
                if (has_feed(s) || find_link(s, 0) != 0) ifeed = s;
        }
    }

    // 3. Code-8 side sections pass their given temperatures to the main
    // section stages they are attached to.
    for (I c = 2, first = nb + 1; c <= nsect; first += nstg(c), ++c) {
        const I last = first + nstg(c) - 1;
        if (nstg(c) < 1 || scode(c) != 8 || sq(first) != 0.0 || sq(last) != 0.0) continue;
        for (I s = first; s <= last; ++s) {
            if (!given(t(s))) continue;
            visit_attached(s, [&](I j) {
                if (j >= 1 && j <= nb && is_rmiss(t(j))) t(j) = t(s);
                return false;
            });
        }
    }

    if (DU_MFRAC2.initialisation_mode != 0) {
        // 5. The combined feed, its free water apart.
        double w = 0.0, nw = 0.0;
        for (I k = 1; k <= nc; ++k) zf(k) = zw2(k) = 0.0;
        for (I i = 1; i <= nfeed; ++i)
            for (I k = 1; k <= nc; ++k) {
                if (k == iwf) {
                    w += feed(k, i);
                } else {
                    zf(k) += feed(k, i);
                    nw += feed(k, i);
                }
            }
        if (!(nw > 0.0)) {
            fail_no_feed_to_flash(kName, kNoFeedMessage);
            return;
        }
        const bool ws = wsplit && w / nw >= 0.2;
        double fb = 0.0, fa = 1.0, fwfr = 0.0, hcfr = 1.0;
        if (iwf == 0) {
            // no free water to place
        } else if (!(w > tol)) {
            fb = w;
            fa = 1.0;
        } else if (ws) {
            fwfr = w / (w + nw);
            hcfr = 1.0 - fwfr;
            fb = 0.05;
            fa = 0.95;
        } else {
            estimate_free_water(w, small, fwest);
            fb = static_cast<bool>(DU_MFRC13.free_water_present) ? w / (nw + w) : 0.05;
            fa = 1.0 - fb;
        }

        const FlashReporting reporting{kName, kFailureText, true, false};
        // The molar rate of the top product: its target, or the feed less
        // the bottoms target (a negative basis marks a start value, which
        // serves as well); 0 when neither is a molar rate.
        const auto top_product_rate = [&](double feed_total) {
            if (dtarget != nullptr && dbasis != nullptr && given(dtarget[0]) && std::abs(dbasis[0]) == 2)
                return dtarget[0];
            if (btarget != nullptr && bbasis != nullptr && given(btarget[0]) && std::abs(bbasis[0]) == 2)
                return feed_total - btarget[0];
            return 0.0;
        };
        // The reflux ratio the estimates below read: the one given, else a
        // given molar reflux rate (the main section's top-liquid target) over
        // the top product's molar rate. A column held by the rate and a
        // vapour top product started stage 2 on the line from the condenser,
        // tens of kelvin below the dew point the ratio gives it, where the
        // same column held by the ratio converged.
        const auto reflux_ratio_start = [&] {
            const double given_ratio = DU_MFRAC7.reflux_ratio_spec;
            if (given(given_ratio)) return given_ratio;
            const Mfrc17Block& b17 = DU_MFRC17;
            if (b17.top_liquid_targets < 1 || b17.top_liquid_bases < 1) return rmiss();
            const double reflux = rwork(b17.top_liquid_targets)(1);
            const double d = top_product_rate(nw + w);
            if (!given(reflux) || iwork(b17.top_liquid_bases)(1) != 2 || !(reflux >= 0.0) || !(d > 0.0))
                return rmiss();
            return reflux / d;
        };
        const double ratio = reflux_ratio_start();
        std::vector<double> ktop_(static_cast<std::size_t>(nc)), ytop_(static_cast<std::size_t>(nc));
        const Vec<double> ktop(ktop_.data(), nc), ytop(ytop_.data(), nc);
        auto flash_of = [&](I type, double temperature, double pressure) {
            InitialiserFlash f(nc, idxf, zw.data(), xf.data(), yf.data(), opts_, temperature,
                               pressure);
            f.type = type;
            f.tolerance = flpar;
            f.free_water_index = DU_MFRC14.free_water_index;
            f.work = fwork;
            return f;
        };

        // 6. The second-stage temperature.
        double lightest_fed = 0.0;
        I lightest = 0;
        I below = 0;  // the first stage below stage 2 with a temperature
        for (I s = 3; s <= nb && below == 0; ++s)
            if (given(t(s))) below = s;
        const auto first_given_below_stage_two = [&] { return below > 0 ? t(below) : rmiss(); };
        if (ifeed >= 1 && ifeed < nb && water_only && is_rmiss(t(ifeed)) && given(t(nb))) {
            double top = t(nb);
            for (I s = ifeed + 1; s <= nb - 1; ++s)
                if (given(t(s))) top = std::max(top, t(s));
            t(ifeed) = top;
        }
        if (nb > 2 && is_rmiss(t(2)) && small < 0.9) {
            for (I k = 1; k <= nc; ++k) zw(k) = zf(k) / nw;
            const double ta = first_given_below_stage_two();
            InitialiserFlash first = flash_of(kFlashGivenTemperature, t(1), p(1));
            if (run_initialiser_flash(first, reporting, kSecondStageFirstSite) ==
                FlashResult::failure)
                return;
            if (first.vapour_fraction > tol) {
                t(2) = std::min(t(1) + 100.0, (t(1) + ta) * 0.5);
            } else {
                // The stage-1 liquid at its bubble point at stage 2's pressure.
                for (I k = 1; k <= nc; ++k) zw(k) = xf(k);
                InitialiserFlash second =
                    flash_of(kFlashGivenVapourFraction, (ta + t(1)) * 0.5, p(2));
                second.vapour_fraction = 0.0;
                if (run_initialiser_flash(second, reporting, kSecondStageSecondSite) ==
                    FlashResult::failure)
                    return;
                t(2) = std::max(t(1), std::min({second.temperature, ta - 10.0, t(1) + 100.0}));
                // What is fed of the most volatile component at that bubble
                // point, when it is at least ten times as volatile as every
                // other component fed.
                double kmax = 0.0, knext = 0.0, fed = 0.0;
                I most = 0;
                for (I k = 1; k <= nc; ++k) {
                    if (k == iwf || !(zf(k) > 0.0) || !(xf(k) > 0.0)) continue;
                    const double kv = yf(k) / xf(k);
                    if (kv > kmax) {
                        knext = kmax;
                        kmax = kv;
                        fed = zf(k);
                        most = k;
                    } else {
                        knext = std::max(knext, kv);
                    }
                }
                if (kmax >= 10.0 * knext) {
                    lightest_fed = fed;
                    lightest = most;
                }
            }
        }

        // A top product that leaves all vapour from a condenser with a
        // reflux: stage 2 sends up the top product and the reflux, so its
        // temperature is the dew point of the two together at stage 2's
        // pressure. The top product is the sharp split of the combined feed
        // at the top product's rate, the most volatile components at stage
        // 1 first; the reflux is the liquid that first condenses from it. A
        // line from stage 1 down to the bottom alone puts stage 2 far too
        // cold when light ends make the top product's dew point low, and the
        // first balance then strips the heavy components from the top.
        const double d = top_product_rate(nw + w);
        if (nb > 2 && is_rmiss(t(2)) && small >= 0.9 && given(t(1)) && given(ratio) && ratio >= 0.0 &&
            d > 0.0 && d < nw) {
            const double ta = first_given_below_stage_two();
            const FlashReporting quiet{kName, kFailureText, false, false, true};
            for (I k = 1; k <= nc; ++k) zw(k) = zf(k) / nw;
            InitialiserFlash top = flash_of(kFlashGivenTemperature, t(1), p(1));
            top.liquid = ktop.data();
            top.vapour = ytop.data();
            if (run_initialiser_flash(top, quiet, kSecondStageFirstSite) != FlashResult::failure) {
                // Volatilities at stage 1; a component absent from the liquid boils first.
                for (I k = 1; k <= nc; ++k)
                    ktop(k) = ktop(k) > 0.0 ? ytop(k) / ktop(k) : (ytop(k) > 0.0 ? 1.0e30 : 0.0);
                for (I k = 1; k <= nc; ++k) ytop(k) = 0.0;
                double left = d;
                while (left > 0.0) {
                    I best = 0;
                    for (I k = 1; k <= nc; ++k)
                        if (k != iwf && ytop(k) == 0.0 && zf(k) > 0.0 && (best == 0 || ktop(k) > ktop(best)))
                            best = k;
                    if (best == 0) break;
                    ytop(best) = std::min(left, zf(best));
                    left -= ytop(best);
                }
                for (I k = 1; k <= nc; ++k) zw(k) = ytop(k) / d;
                InitialiserFlash dew = flash_of(kFlashGivenVapourFraction, t(1), p(1));
                dew.vapour_fraction = 1.0;
                if (run_initialiser_flash(dew, quiet, kSecondStageSecondSite) != FlashResult::failure) {
                    // The top product with R times its incipient liquid.
                    for (I k = 1; k <= nc; ++k) zw(k) = (zw(k) + ratio * xf(k)) / (1.0 + ratio);
                    InitialiserFlash second = flash_of(kFlashGivenVapourFraction, t(1), p(2));
                    second.vapour_fraction = 1.0;
                    if (run_initialiser_flash(second, quiet, kSecondStageSecondSite) !=
                        FlashResult::failure) {
                        // The sharpest split makes the lightest top product:
                        // stage 2 is at least that hot, and no colder than the
                        // line down to the next temperature given.
                        double upper = t(1) + 100.0, line = t(1);
                        if (given(ta)) {
                            upper = std::min(upper, ta - 10.0);
                            line = t(1) + (ta - t(1)) / static_cast<double>(below - 1);
                        }
                        t(2) = std::max(line, std::min(second.temperature, upper));
                    }
                }
            }
        }

        // 7. Temperatures over the main section.
        I istat = 0;
        DU_MFPROF(kIntOne, nb, &nb, t_, istat);

        // A liquid top product no larger than what is fed of the most
        // volatile component can be that component alone. With volatilities
        // that wide the stages between stage 2 and the bottom stay near the
        // bubble points of stage 2 and the feed, and only the bottom is hot:
        // the line down from stage 2 puts them tens of kelvin too hot, and
        // the first inside loop, fitted there, overshoots them far below the
        // condenser. Those stages start at stage 2's temperature; a stage
        // flash that fails there goes back to the line.
        std::vector<double> line_(static_cast<std::size_t>(nb), rmiss());
        const Vec<double> line(line_.data(), nb);
        const double top_rate = top_product_rate(nw + w);
        // The products a side section draws from the main section above the
        // feed stage (its molar bottoms target) leave from the rectifying
        // stages too: with them the products above the feed take more than
        // the most volatile component fed, and the stages down from the
        // draw hold the cut the side section draws, not that component
        // alone. A three-cut column whose side stripper draws the middle cut
        // started its draw stage and stripper at the pure light component,
        // and the first inside loops could not move the draw's share of it.
        double side_products = 0.0;
        for (I c = 2, first = nb + 1; c <= nsect; first += nstg(c), ++c) {
            if (nstg(c) < 1 || btarget == nullptr || bbasis == nullptr || !given(btarget[c - 1]) ||
                std::abs(bbasis[c - 1]) != 2 || !(btarget[c - 1] > 0.0))
                continue;
            bool above_feed = false;
            visit_attached(first, [&](I j) {
                above_feed = j >= 1 && j < ifeed;
                return j >= 1 && j <= nb;
            });
            if (above_feed) side_products += btarget[c - 1];
        }
        const bool pinched = lightest_fed > 0.0 && top_rate > 0.0 && top_rate + side_products <= lightest_fed &&
                             below == nb && ifeed > 3 && ifeed < nb && given(t(2)) && given(t(nb));
        if (pinched)
            for (I s = 3; s < nb; ++s) {
                line(s) = t(s);
                t(s) = t(2);
            }

        // With the reflux ratio known, the pinches themselves: the vapour
        // through both sections is nearly the most volatile component alone,
        // so the rectifying stages hold that component at the condenser's
        // temperature, and the stripping stages' liquid is the reflux and the
        // feeds together, (R D + F_light) / (R D + F) of it, at its bubble
        // point. A start at stage 2's temperature with the feed's liquid
        // over the rectifying stages leaves them far from both: the first
        // inside loop carried them tens of kelvin below the condenser and the
        // stripping stages hundreds above the reboiler. Every stage is then
        // flashed at its temperature, and the stripping stages take the
        // pinch's liquid and its vapour.
        std::vector<double> pinch_liquid, pinch_vapour;
        // The top product's rate must be a target: a start value for it (a
        // purity or recovery holding the column) places no pinch.
        const bool rate_is_target = (dtarget != nullptr && dbasis != nullptr && given(dtarget[0]) && dbasis[0] == 2) ||
                                    (btarget != nullptr && bbasis != nullptr && given(btarget[0]) && bbasis[0] == 2);
        if (pinched && rate_is_target && given(ratio) && ratio >= 0.0 && lightest > 0 && nw > lightest_fed &&
            !(water_mode && iw != 0)) {
            const double reflux = ratio * top_rate;
            const double light = (reflux + lightest_fed) / (reflux + nw);
            for (I k = 1; k <= nc; ++k)
                zw(k) = k == lightest ? light : (k == iwf ? 0.0 : zf(k) / (nw - lightest_fed) * (1.0 - light));
            InitialiserFlash bubble = flash_of(kFlashGivenVapourFraction, t(2), p(ifeed));
            bubble.vapour_fraction = 0.0;
            const FlashReporting quiet{kName, kFailureText, false, false, true};
            if (run_initialiser_flash(bubble, quiet, kSecondStageSecondSite) != FlashResult::failure) {
                pinch_liquid.assign(zw_, zw_ + nc);
                pinch_vapour.assign(yf_, yf_ + nc);
                for (I s = ifeed; s < nb; ++s) t(s) = bubble.temperature;
                line(2) = t(2);
                for (I s = 2; s < ifeed; ++s) t(s) = t(1);
            }
        }

        // A liquid top product larger than what is fed of the most volatile
        // component takes all of it, and some of the next. The vapour up the
        // rectifying stages, (R + 1) D, then carries all that is fed of the
        // most volatile component, and those stages pinch at that vapour's
        // dew point: the line from stage 2 puts them far colder and far
        // richer in it than the answer, where the inside loop swings them
        // between dry and flooded. Stages 3 to the feed start at that dew
        // point with its liquid and vapour; the stripping stages stay on the
        // line. A dew point outside stage 2's and the bottom's temperatures
        // places no pinch; a stage flash that fails at it goes back to the
        // line. Nor does a molar product that a side section draws from
        // above the feed (counted as for the pinch above): the stages from
        // its draw down to the feed hold the cut it draws, not one pinch of
        // the vapour above. A three-cut column whose top product took a few
        // per cent more than the pentane fed started stages 3 to the feed,
        // the draw stage and its stripper at that vapour's dew point, 90 %
        // dodecane, where the answer draws 85 % octane, and it failed.
        I pinch_first = ifeed, pinch_last = nb - 1;  // the stages that take the pinch's liquid and vapour
        const bool takes_all_light = lightest_fed > 0.0 && lightest > 0 && top_rate > lightest_fed && top_rate < nw &&
                                     side_products == 0.0 && below == nb && ifeed > 2 && ifeed < nb &&
                                     given(t(2)) && given(t(nb));
        if (pinch_liquid.empty() && takes_all_light && rate_is_target && given(ratio) && ratio >= 0.0 &&
            !(water_mode && iw != 0)) {
            const double light = std::min(1.0, lightest_fed / ((ratio + 1.0) * top_rate));
            for (I k = 1; k <= nc; ++k)
                zw(k) = k == lightest ? light : (k == iwf ? 0.0 : zf(k) / (nw - lightest_fed) * (1.0 - light));
            InitialiserFlash dew = flash_of(kFlashGivenVapourFraction, t(2), p(ifeed));
            dew.vapour_fraction = 1.0;
            const FlashReporting quiet{kName, kFailureText, false, false, true};
            if (run_initialiser_flash(dew, quiet, kSecondStageSecondSite) != FlashResult::failure &&
                dew.temperature > t(2) && dew.temperature < t(nb)) {
                pinch_liquid.assign(xf_, xf_ + nc);
                pinch_vapour.assign(zw_, zw_ + nc);
                pinch_first = 3;
                pinch_last = ifeed;
                for (I s = 3; s <= ifeed; ++s) {
                    line(s) = t(s);
                    t(s) = dew.temperature;
                }
            }
        }

        // 8. Stage flashes up the main section, each of the vapour of the
        // stage flashed before, the first of the combined feed.
        for (I k = 1; k <= nc; ++k) yf(k) = zf(k) / nw;
        double bh = nw;
        I co = 0;
        for (I s = nb; s >= 1; --s) {
            if (ws && s > 1 && mark(s - 1) > 0) ++co;
            const bool flashed = static_cast<bool>(flg1(s)) || static_cast<bool>(flg2(s)) ||
                                 s <= 2 || s == nb || has_feed(s) || s == ifeed || mark(s) != 0 ||
                                 co == 1 || !pinch_liquid.empty();
            if (!flashed) continue;
            for (I k = 1; k <= nc; ++k) zw(k) = yf(k);
            InitialiserFlash stage = flash_of(kFlashGivenTemperature, t(s), p(s));
            bool flashed_off_line = false;
            if (given(line(s))) {
                // A stage moved off the line tries its new temperature first.
                const std::vector<double> vapour_below(zw_, zw_ + nc);
                const FlashReporting optional{kName, kFailureText, false, false, true};
                flashed_off_line =
                    run_initialiser_flash(stage, optional, kStageFlashSite) != FlashResult::failure;
                if (!flashed_off_line) {
                    for (I k = 1; k <= nc; ++k) zw(k) = vapour_below[static_cast<std::size_t>(k - 1)];
                    t(s) = line(s);
                    stage = flash_of(kFlashGivenTemperature, t(s), p(s));
                }
            }
            if (!flashed_off_line &&
                run_initialiser_flash(stage, reporting, kStageFlashSite) == FlashResult::failure)
                return;
            if (co <= 1) bh *= stage.vapour_fraction;
            const bool split = water_mode && iw != 0;
            for (I k = 1; k <= nc; ++k) {
                x(s, k) = split ? 0.95 * xf(k) : xf(k);
                y(s, k) = split ? fa * yf(k) : yf(k);
            }
            if (split) {
                x(s, iw) = 0.05;
                y(s, iw) = fb;
            }
        }

        if (!pinch_liquid.empty())
            for (I s = pinch_first; s <= pinch_last; ++s)
                for (I k = 1; k <= nc; ++k) {
                    x(s, k) = pinch_liquid[static_cast<std::size_t>(k - 1)];
                    y(s, k) = pinch_vapour[static_cast<std::size_t>(k - 1)];
                }

        // 9. Free water on the marked stages and above, split by the
        // K-value of water.
        I be = 0;
        for (I s = 1; s <= nb; ++s)
            if (mark(s) > 0) be = s;
        if (ws && be > 0) {
            if (bh > 0.0001 * nw) {
                fwfr = w / (w + bh);
                hcfr = 1.0 - fwfr;
            }
            const I water_set[6] = {opts(5), opts(2), 0, 1, opts(5), 3};
            const double pure = 1.0;
            PropertyBracket bracket;
            for (I s = 1; s <= be; ++s) {
                if (is_rmiss(x(s, 1)) || is_rmiss(y(s, 1))) continue;
                double kw = 0.0, aux = 0.0;
                I status = 0;
                PPMON_KVL(t(s), p(s), &pure, &pure, kIntOne, &DU_MFRC14.free_water_index,
                          water_set, UU_MFRAC6.property_option1, kIntOne, &kw, &aux, status);
                const double kc = std::min(kw, 0.9);
                for (I k = 1; k <= nc; ++k) {
                    x(s, k) = hcfr * xf(k);
                    y(s, k) = (1.0 - kc) * yf(k);
                }
                x(s, iw) = fwfr;
                y(s, iw) = kc;
            }
        }

        if (nsect > 1) {
            // 10. Attached one-stage sections take the stage's profile.
            for (I s = nb; s >= 1; --s) {
                const I j = find_link(s, 0);
                if (j == 0 || !is_rmiss(x(j, 1))) continue;
                copy_rows(j, s);
                if (is_rmiss(t(j)) && given(t(s))) t(j) = t(s) + 20.0;
            }
            // 11. Side-section stages take the profile of the first main
            // section stage they are attached to.
            for (I s = nb + 1; s <= nst; ++s) {
                if (!is_rmiss(x(s, 1)) && !is_rmiss(y(s, 1))) continue;
                visit_attached(s, [&](I j) {
                    if (j < 1 || j > nb) return false;
                    copy_rows(s, j);
                    if (is_rmiss(t(s)) && given(t(j))) t(s) = t(j);
                    return true;
                });
            }
        }
    }

    // 12. Every gap filled by the fill rule.
    I istat = 0;
    DU_MFPROF(nsect, nst, nstg_, t_, istat);
    for (I s = 1; s <= nst; ++s) tout(s) = t(s);
    for (I k = 1; k <= nc; ++k) {
        DU_MFPROF(nsect, nst, nstg_, &x(1, k), istat);
        DU_MFPROF(nsect, nst, nstg_, &y(1, k), istat);
    }

    // 13. Every stage must have a temperature and a composition.
    bool complete = true;
    for (I s = 1; s <= nst; ++s)
        if (is_rmiss(t(s)) || is_rmiss(x(s, 1))) complete = false;
    if (!complete) {
        UU_MFRAC6.column_status = kStatusInitialisationFailed;
        TPSR_MFRAC4.initialisers = std::max<I>(8, TPSR_MFRAC4.initialisers);
        if (initialiser_message_wanted(kName, kIncompleteMessage))
            write_message({"      INITIALIZATION FAILED.  ONE OR MORE STAGES IS NOT PROPERLY",
                           "      INITIALIZED.  PLEASE REVIEW PROFILES."});
    }
    dump_initial_profiles(kName, t_, x_, y_, nst, nc);
}
