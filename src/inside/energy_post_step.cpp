#include "inside/energy_post_step.h"

#include <vector>

#include "common/debug_print.h"
#include "blocks/driver.h"
#include "inside/column_terms.h"
#include "inside/energy_residuals.h"
#include "inside/stream_enthalpy.h"
#include "services/tpsr.h"

namespace ducol {

void EMBMFP(const std::int64_t& nstg, const std::int64_t& nc, const std::int64_t* nss,
            const double* f, const double* fc, const Logical* nofeed, const double* fh,
            double* q, const double* wl, const double* wv, const Logical*, const Logical*,
            const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
            const std::int64_t* ncnt4, const double* tref, const double* hla,
            const double* hlb, const double* hva, const double* hvb, const double* x,
            const double* y, const double* t, const double* l, const double* v,
            const double* rl, const double* rv, const double* hl, const double* hv,
            double* hig, const double* xw1, const std::int64_t* idx,
            const std::int64_t* sectyp, const std::int64_t* iqcal, const std::int64_t* map,
            const std::int64_t* list, const std::int64_t* ptr, const double* fatt,
            double* qatt, const double* ts, const double* dts, const std::int64_t* kind,
            const std::int64_t* dtype, const double* frac, const double* rw,
            const std::int64_t* iwd, const double*, const double*, const double* xwd,
            const double*, const double*, const double* hxwd, const std::int64_t* iwork,
            const double* rwork) {
    if (!energy_column_usable("EMBMFP", nstg, nc, nss)) return;

    const Index nsec = DU_MFRC10.section_count;
    const Index natt = DU_MFRC10.attached_count;

    const SectionSpecs specs = section_specs(nsec, iwork, rwork);
    const StreamModels models{
        .natt = natt, .nstg = nstg, .nc = nc, .nsec = nsec, .kind = kind, .idx = idx,
        .ts = ts, .dts = dts, .t = t, .tref = tref, .x = x, .y = y, .hla = hla,
        .hlb = hlb, .hva = hva, .hvb = hvb, .hl = hl, .hv = hv, .hig = hig, .nss = nss,
        .tsec = specs.tsec, .dtsec = specs.dtsec, .sflag = specs.sflag, .xwd = xwd,
        .hxwd = hxwd};

    // The stage-1 vapour of an all-liquid top product is no flow here: the
    // component balances leave in V(1) the stage's bubble-point sum, which
    // the spec rows take as their row and only then clear. As in
    // the energy rows (RDV = 0), no vapour leaves stage 1 then. The copy is
    // kept between the passes (one allocation a process, not one a pass).
    thread_local std::vector<double> v_top;
    const double* v_out = v;
    if (top_product_all_liquid()) {
        v_top.assign(v, v + nstg);
        v_top.front() = 0.0;
        v_out = v_top.data();
    }

    // Duties of the streams whose return temperature is specified.
    const StageFlows flows{l, v_out, wl, wv, iwd, rw};
    return_temperature_duties(models, flows, map, dtype, fatt, specs, qatt);

    // Duties of the stages without an energy row.
    stage_duties(DutyColumn{.models = models, .flows = flows, .specs = specs,
                            .table = {natt, nstg, {ncnt1, ncnt2, ncnt3, ncnt4}, ptr, list, map},
                            .basis = {ItemRatio::of_remainder, frac, rl, rv},
                            .sectyp = sectyp, .iqcal = iqcal, .f = f, .fc = fc,
                            .nofeed = nofeed, .fh = fh, .xw1 = xw1,
                            .qatt = qatt},
                 false, q);

    if (TPSR_MFRAC4.energy_equations >= 10) {
        const TextPair title = TextPair::of("EMBMFP");
        DU_VPRINT(title.w, t, nstg, 1);
        DU_VPRINT(title.w, l, nstg, 3);
        DU_VPRINT(title.w, v, nstg, 4);
    }
}

}  // namespace ducol
