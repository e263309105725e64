// Building blocks shared by the balance and energy routines of the inside
// loop and of the energy Newton step: the stage range of each column section
// and the section specifications in the work regions, the walk over the
// attached items that enter a stage, compositions read from a row or a column
// of a matrix, mixture molar masses, the relative enthalpy of a stream
// entering a stage, the enthalpy change and duty of an attached stream between
// its draw and its return, the stage duties of the energy post-steps, the
// subcooled head liquid of a section, the feed term and the free-water terms
// of the head stages.
//
// Relative enthalpy. The energy equations count a stream that enters stage j
// with molar departure H, mole fractions z and the ideal-gas enthalpies of its
// components in column c of HIG as
//
//     e(H, z, c; j) = H - HL(j) + sum z(i) (HIG(i, c) - HIG(i, j)),
//
// the stage's energy balance less HL(j) times its total material balance and
// less HIG(i, j) times each component balance. The liquid leaving stage j then
// contributes nothing and every inflow contributes its flow times e.
#pragma once

#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/views.h"
#include "blocks/words.h"
#include "inside/stream_enthalpy.h"

namespace ducol {

// True when a section type, kind or other code is one of `set`.
bool code_in(std::int64_t code, std::initializer_list<std::int64_t> set);

// ---------------------------------------------------------------------------
// Sections

// The stages of one column section; last < first when it has none.
struct StageRange {
    Index first;
    Index last;
    bool empty() const { return last < first; }
    Index size() const { return last < first ? 0 : last - first + 1; }
};

// Calls f(k, range) for the sections k = 1 to nsec in order. Sections follow
// each other from stage 1; a length below 1 gives a section without stages.
template <class F>
void for_each_section(Index nsec, const Vec<const std::int64_t>& nss, F&& f) {
    Index first = 1;
    for (Index k = 1; k <= nsec; ++k) {
        const Index n = nss(k) > 0 ? nss(k) : 0;
        f(k, StageRange{first, first + n - 1});
        first += n;
    }
}

// The stages of section k (1 to nsec), as for_each_section lays them out.
StageRange section_stages(const Vec<const std::int64_t>& nss, Index k);

// The section that holds stage m; nsec for a stage beyond the last section.
Index section_of_stage(Index nsec, const Vec<const std::int64_t>& nss, Index m);

// True when nsec is not negative, every section has at least min_stages
// stages and the sections cover exactly nstg stages.
bool sections_cover(Index nsec, const Vec<const std::int64_t>& nss, Index nstg,
                    Index min_stages);

// True when the top product is all liquid: its specified vapour fraction
// (word 7 of DU_MFRAC7) lies below the zero tolerance. The top product is
// then WL(1) alone, and no vapour leaves stage 1.
bool top_product_all_liquid();

// The top product EVAR(1) from stage 1's liquid draw wl1 and vapour v1, and
// its vapour fraction: WL(1) alone when the top product is all liquid (rdv
// 0), else WL(1) + V(1) with rdv = V(1) / EVAR(1), 0 for an empty top
// product rather than 0/0.
void top_product(double wl1, double v1, double& top, double& rdv);

// Which end stages of a section keep an energy row: the head stage of a
// section of type 2, 8 or 12 or whose head-balance switch is set, the last
// stage of a section of type 4, 8 or 14 or of one stage.
struct SectionRowEnds {
    bool head, end;
    // Stage j of the section has no row as one of its ends.
    bool skips(const StageRange& sec, Index j) const {
        return (j == sec.first && !head) || (j == sec.last && !end);
    }
};

// The per-section specifications that the block model keeps in its work
// regions, located by DU_MFRC19 and DU_MFRC22: the head-liquid temperature
// TSEC, the subcooling DTSEC, the switch SFLAG of the stream enthalpies, the
// correction QSEC and the head-balance switch of each section. The pointers
// are null when the column has no sections, qsec also when the block model
// keeps no corrections.
struct SectionSpecs {
    Index nsec;
    const double* tsec;
    const double* dtsec;
    const std::int64_t* sflag;
    const double* qsec;
    const std::int64_t* head_switches;

    // The temperature of the liquid section k returns from its head stage,
    // whose own temperature is t_head (section_liquid_temperature).
    bool head_liquid_temperature(Index k, double t_head, double& t) const;
    // QSEC(k); 0 when the block model keeps no corrections.
    double correction(Index k) const;
    // The head-balance switch of section k: not 0 keeps the energy balance of
    // its head stage.
    std::int64_t head_balance(Index k) const;
};

// The section specifications of a column of nsec sections, from the bases of
// the block model's work regions.
SectionSpecs section_specs(Index nsec, const std::int64_t* iwork, const double* rwork);

// The row ends of section k of type `code` over the stages sec.
SectionRowEnds energy_row_ends(std::int64_t code, const SectionSpecs& specs, Index k,
                               const StageRange& sec);

// ---------------------------------------------------------------------------
// Attached items entering a stage

// The stage-attachment table of a column as the routines receive it (see
// common/attachments.h): item counts per stage and kind, PTR, LIST and MAP.
struct AttachmentTable {
    std::int64_t natt;
    std::int64_t nstg;
    const std::int64_t* ncnt[4];
    const std::int64_t* ptr;
    const std::int64_t* list;
    const std::int64_t* map;

    // Number of items of kind 1 to 4 entering stage j. Inline: the energy
    // rows ask it for every kind at every stage in every pass.
    Index count(Index kind, Index j) const {
        return Vec<const std::int64_t>(ncnt[kind - 1], nstg)(j);
    }
};

// How the ratio of a share item (kinds 3 and 4) is formed.
enum class ItemRatio {
    of_remainder,      // GETPR: quantity / (1 - pass-on fraction of the draw stage)
    of_draw,           // DU_GETPA: quantity / side draw of the draw stage
    of_draw_or_slot,   // GETPAS: as of_draw, or the adjusted-variable slot of an unknown flow
};

// The vectors a ratio is formed from: per item the quantity, per stage the
// liquid and vapour values (pass-on fractions or side draws).
struct RatioBasis {
    ItemRatio form;
    const double* quantity;
    const double* liquid;
    const double* vapour;
};

// One item entering a stage.
struct AttachedItem {
    Index item;         // P
    Index draw_stage;   // MAP(P)
    double ratio;       // kinds 3 and 4; 0 for kinds 1 and 2
    Index slot;         // adjusted-variable slot (of_draw_or_slot only), else 0
};

// The pos-th item of `kind` entering stage j.
AttachedItem attached_item(const AttachmentTable& table, Index kind, Index j, Index pos,
                           const RatioBasis& basis);

// Calls f(item) for every item of `kind` entering stage j, in list order. A
// column without attached items has none entering any stage: its counts are
// not read (the energy rows and the balances ask at every stage, kind by
// kind, in every pass).
template <class F>
void for_each_entering(const AttachmentTable& table, Index kind, Index j, const RatioBasis& basis,
                       F&& f) {
    if (table.natt <= 0) return;
    const Index n = table.count(kind, j);
    for (Index pos = 1; pos <= n; ++pos) f(attached_item(table, kind, j, pos, basis));
}

// Calls f(kind, item) for the items of kinds 1, 2, 3 and 4 entering stage j,
// kind by kind, each in list order.
template <class F>
void for_each_entering(const AttachmentTable& table, Index j, const RatioBasis& basis, F&& f) {
    if (table.natt <= 0) return;
    for (Index kind = 1; kind <= 4; ++kind)
        for_each_entering(table, kind, j, basis, [&](const AttachedItem& a) { f(kind, a); });
}

// ---------------------------------------------------------------------------
// Compositions, molar masses and relative enthalpies

// Mole fractions read from a row of a stage-by-component matrix (element
// (j, i)) or from a column of a component-by-column matrix (element (i, c)).
// Element i is at a fixed stride from element 1 (the matrix's leading
// dimension along a row, 1 down a column), so the sums over the components
// run without a choice per element.
class Composition {
public:
    static Composition row(const Mat<const double>& m, Index j) {
        assert(j >= 1 && j <= m.ld());
        return {m.data() == nullptr ? nullptr : m.data() + (j - 1), m.ld(), m.cols()};
    }
    static Composition column(const Mat<const double>& m, Index c) {
        assert(c >= 1 && (m.cols() < 0 || c <= m.cols()));
        return {m.data() == nullptr ? nullptr : m.data() + (c - 1) * m.ld(), 1, m.ld()};
    }
    double operator()(Index i) const {
        assert(first_ != nullptr && i >= 1 && (n_ < 0 || i <= n_));
        return first_[(i - 1) * stride_];
    }

private:
    Composition(const double* first, Index stride, Index n)
        : first_(first), stride_(stride), n_(n) {}
    const double* first_;
    Index stride_;
    Index n_;   // elements there are, -1 unknown
};

// A per-pass buffer of n elements, each `fill`, kept between passes in the
// caller's thread-local vector `kept` and handed out as a pointer: an access
// to a thread-local of a shared library is a call, so each is reached once.
template <class T>
T* kept_buffer(std::vector<T>& kept, std::size_t n, T fill) {
    kept.assign(n, fill);
    return kept.data();
}

// MW(z) = sum z(i) MW(IDX(i)) over i = 1 to nc; 0 when nc < 1.
double mixture_molar_mass(const Composition& z, Index nc, const Vec<const std::int64_t>& idx);

// e(h, z, c; j) = h - hl_j + sum z(i) (HIG(i, c) - HIG(i, j)). Inline: the
// energy rows form one for every stream entering every stage in every pass.
inline double relative_enthalpy(double h, double hl_j, const Composition& z, Index nc,
                                const Mat<const double>& hig, Index c, Index j) {
    double e = h - hl_j;
    if (nc < 1) return e;
    const double* const hc = &hig(1, c);
    const double* const hj = &hig(1, j);
    for (Index i = 1; i <= nc; ++i) e += z(i) * (hc[i - 1] - hj[i - 1]);
    return e;
}

// An attached stream drawn from a stage as the energy equations count it: its
// state and its composition.
struct DrawnStream {
    StreamState state;
    Composition z;
};

// Attached stream `item` drawn from stage `stage` in its vapour or liquid or,
// with water_draw = q > 0, in the liquid left after water draw q (XWD(., q),
// ENHTPA); column NSTG + 1 of HIG may be overwritten.
DrawnStream drawn_stream(const StreamModels& m, Index stage, Index item, bool vapour,
                         Index water_draw, bool only23);

// The share of stage s's liquid that goes on past its water draw: RW(s) on a
// stage with a water draw (iwd(s) > 0), else 1. The liquid a stage passes on
// to the stage below and to its kind-1 items is RW(s) L(s) - WL(s): the
// decanted water leaves the column.
inline double remaining_share(const Vec<const std::int64_t>& iwd, const Vec<const double>& rw,
                              Index s) {
    return iwd(s) > 0 ? rw(s) : 1.0;
}

// sum z(i) HIG(i, c).
inline double ideal_gas_sum(const Composition& z, Index nc, const Mat<const double>& hig, Index c) {
    double s = 0.0;
    if (nc < 1) return s;
    const double* const hc = &hig(1, c);
    for (Index i = 1; i <= nc; ++i) s += z(i) * hc[i - 1];
    return s;
}

// The ideal-gas molar enthalpies of the nc listed components at t, from the
// property service, into out(1..nc). The service's status is not examined.
void ideal_gas_enthalpies_at(double t, Index nc, const std::int64_t* idx, double* out);

// ---------------------------------------------------------------------------
// Attached streams between their draw and their return

// Temperature kinds whose duty QATT is given rather than formed from the
// return temperature: 1, and 4 and above.
inline bool duty_is_given(std::int64_t kind) { return kind == 1 || kind >= 4; }

// What an attached stream gains from the state in which it leaves its draw
// stage to its return state: the change of its molar enthalpy, ideal-gas part
// included, and the section whose head-liquid temperature its return was
// built on (0 if none; always 0 for the liquid after a water draw).
struct ReturnChange {
    double dh;
    Index section;
};

// The return change of attached stream `item` drawn from stage `stage`: a
// liquid stream leaves in the stage's liquid or, with water_draw = m > 0, in
// the liquid left after water draw m (XWD(., m), HXWD(m)); a vapour stream in
// the stage's vapour. The return state is that of ENHSTR or ENHTPA with the
// only-kinds-2-and-3 switch `only23`; column NSTG + 1 of HIG is overwritten.
ReturnChange return_change(const StreamModels& m, Index stage, Index item, bool liquid,
                           Index water_draw, bool only23);

// The flows of the stages as the post-steps count the attached streams:
// L, V, the side draws WL and WV (NSTG each), the water draw of each stage
// (IWD, 0 none) and the share RW of the liquid a water-draw stage passes on.
struct StageFlows {
    const double* l;
    const double* v;
    const double* wl;
    const double* wv;
    const std::int64_t* iwd;
    const double* rw;
};

// QATT(P) of every attached stream whose return temperature is given (its
// temperature kind is not a duty_is_given kind): its return change, less
// QSEC(k) for a liquid whose return was built on the head liquid of section
// k, times its flow by draw type MAP/DTYPE: the liquid the draw stage passes
// on, RW L - WL (1; see remaining_share), V - WV (2), FATT(P) (3 and 4), 1
// (any other type). The other streams keep
// their QATT.
void return_temperature_duties(const StreamModels& m, const StageFlows& flows,
                               const std::int64_t* map, const std::int64_t* dtype,
                               const double* fatt, const SectionSpecs& specs, double* qatt);

// ---------------------------------------------------------------------------
// Stage duties of the energy post-steps

// What a post-step forms the stage duties from: the stream models (stages,
// compositions, enthalpies, HIG), the stage flows, the section types and
// specifications, IQCAL, the feeds (F, FC, NOFEED, FH), the head-stage
// liquid XW1 without free water, and the attached streams entering the stages (table and ratio
// basis) with their duties QATT.
struct DutyColumn {
    StreamModels models;
    StageFlows flows;
    SectionSpecs specs;
    AttachmentTable table;
    RatioBasis basis;
    const std::int64_t* sectyp;
    const std::int64_t* iqcal;
    const double* f;
    const double* fc;
    const Logical* nofeed;
    const double* fh;
    const double* xw1;
    const double* qatt;
};

// Q(j) of every stage whose duty the column solve determines: the first
// stage of a section of type 1, 3, 4, 11, 13 or 14 whose head-balance switch
// is 0, the last stage of a section of more than one stage of type 1, 2, 3,
// 11, 12 or 13 (and of type 8 when type8_end), and every stage with
// IQCAL > 0. Q(j) is the duty that closes the stage's energy balance in
// relative enthalpies: the feed, the liquid from above (the subcooled head
// liquid of the section at its second stage, the liquid left after a water
// draw, or the liquid of the stage above), the free water of the head stages,
// the vapour leaving and the vapour from below, and every attached stream
// entering the stage, less the given QATT of a duty_is_given kind. The other
// stages keep their Q; column NSTG + 1 of HIG is overwritten.
void stage_duties(const DutyColumn& c, bool type8_end, double* q);

// ---------------------------------------------------------------------------
// Section head liquid

// The temperature of the liquid that section k returns from its head stage,
// from the section's specifications: TSEC when given, else the head stage's
// temperature less DTSEC. False (t untouched) when neither is given.
bool section_liquid_temperature(double tsec, double dtsec, double t_head, double& t);

// Departure per unit mass of a section head liquid at temperature t, from
// the model in slot `slot`. Every head-liquid model is referred to TREF(1),
// whatever section it belongs to.
double head_liquid_mass_departure(const Vec<const double>& hla, const Vec<const double>& hlb,
                                  Index slot, double t, double tref1);

// Molar departure of the section head liquid with composition z at
// temperature t, from the model in slot `slot` (head_liquid_mass_departure).
double head_liquid_departure(const Composition& z, Index nc, const Vec<const std::int64_t>& idx,
                             const Vec<const double>& hla, const Vec<const double>& hlb,
                             Index slot, double t, double tref1);

// ---------------------------------------------------------------------------
// Feeds and free water

// F(j) HL(j) - FH(j) + sum FC(i, n) HIG(i, j): the feeds of stage j counted
// relative to the stage's liquid, n being the feed column of stage j.
double feed_term(double f, double fh, double hl_j, const Mat<const double>& fc, Index n, Index nc,
                 const Mat<const double>& hig, Index j);

// The free-water component's position in the component list (word 1 of
// DU_MFRC14), or 0 when there is none or it lies outside 1 to nc.
Index free_water_position(Index nc);

// The component the balances treat in a water pass of its own: the free-water
// component in free-water mode outside the profile formulation, else 0.
Index separate_water_component(Index nc);

// The decanted free water of the head stage counted against the stage-1
// liquid: (returned + decanted - dissolved-water difference) (HW(T1) - HL(1)).
double free_water_stage1_term(double hl1);

// The molar enthalpy of the liquid stage 2 receives from the decanter,
// relative to its own liquid: HL(2) - HW(TR) - HIG_W(TR) + HIG(IW, 2).
double free_water_stage2_difference(double hl2, double hig_w2);

// Whether the decanter returns its free water to stage 2 of a column of
// nc components: there is a free-water component and stage 2 continues
// section 1 (as in the component balances).
bool free_water_returns_to_stage2(Index nc, Index nsec, const Vec<const std::int64_t>& nss);

// The free water the decanter returns to stage 2, counted against the stage-2
// liquid, for a stage where free_water_returns_to_stage2 holds: the returned
// free water while free water is present, and the excess water of a subcooled
// head liquid (free-water mode, head solubility temperature given) at the
// relative enthalpy e_above of the liquid that stage 2 receives from stage 1
// besides the stage-2 difference. hig_w2 is HIG(IW, 2).
double free_water_stage2_term(double hl2, double hig_w2, double e_above);

// The free-water enthalpies of the head stage (words 10 to 13 of DU_MFRC12)
// while free water is present: the departure and the ideal-gas enthalpy of
// the water at T(1) and at the temperature of the section-1 head liquid
// (TSEC(1), or T(1) - DTSEC(1); T(1) when neither is given). tsec1 and
// dtsec1 are null when the column has no sections.
void head_free_water_enthalpies(double t1, double tref1, const double* tsec1,
                                const double* dtsec1);

// ---------------------------------------------------------------------------
// Stage temperatures and enthalpies of the energy routines

struct StagePropertyArrays {
    Index nstg, nc;
    const std::int64_t* idx;
    const double* kb;
    const double* kba;
    const double* kbb;
    const double* tref;
    const double* x;      // (NSTG, NC)
    const double* y;      // (NSTG, NC)
    const double* hla;    // stage slots 1 to NSTG of the models; hlb, hva, hvb likewise
    const double* hlb;
    const double* hva;
    const double* hvb;
    const std::int64_t* iwd;   // water draw of each stage (0 none)
    const double* xwd;    // (NC, *) the liquid left after each water draw
    const double* axwd;   // its model per water draw; bxwd likewise
    const double* bxwd;
    const double* rwork;  // base of the block model's real work region
    double* t;            // in/out (NSTG)
    double* hl;           // out (NSTG)
    double* hv;           // out (NSTG)
    double* hig;          // out (NC, NSTG + 1): columns 1 to NSTG
    double* hxwd;         // out: departure of the liquid left after each water draw
};

// The stage ideal-gas enthalpies of the passes that build an inside
// Jacobian. Each perturbed pass moves one inside variable by a small step h,
// and with it every stage temperature by O(h). The base pass (hold) keeps
// every stage's T0, HIG0 and the ideal-gas heat capacities dHIG/dT at T0 and
// half a kelvin above; a perturbed pass (linear) takes each stage's HIG from
// them, to second order in T - T0, in place of one evaluation per component
// and stage. What it leaves out is O(h^3) in the functions, far below the
// forward difference's own truncation error. A stage more than a kelvin from
// its base temperature, a linear request without a held base of the same
// sizes, and a pass asked for nothing evaluate the enthalpies.
enum class HeldEnthalpies { none, hold, linear };
// The request applies to the next call of EMBMFR alone.
void request_held_enthalpies(HeldEnthalpies mode);
// Takes (and clears) the pending request: the energy routine's entry.
HeldEnthalpies take_held_enthalpy_request();
// The stage enthalpy passes so far that took the held enthalpies.
std::int64_t enthalpies_from_held();

// The changes of every stage's ideal-gas enthalpies from the held base at the
// stage temperatures t (NSTG), into dh (NSTG, NC), component by component
// along the stages, as a linear pass takes them: false when no base of nstg
// stages and nc components is held or a stage lies beyond the span in which
// a linear pass takes them from the base.
bool held_ideal_gas_changes(Index nstg, Index nc, const double* t, double* dh);

// Every stage's new temperature from its base K-value, into t_new (NSTG): the
// model's inverse, falling by at most 100 degrees from t_old and within the
// engine's lower and upper limits; t_old where the model cannot be inverted.
void stage_temperatures_from_base_k(Index nstg, const double* t_old, const double* kb,
                                    const double* kba, const double* kbb, const double* tref,
                                    double* t_new);

// T(j) from the base K-value of every stage, HL(j), HV(j), the ideal-gas
// enthalpies HIG(., j) and HXWD of every water draw. A new temperature falls
// by at most 100 degrees and stays within the engine's lower and upper
// limits; a stage whose model cannot be inverted keeps its temperature; with
// keep_fixed a stage whose temperature is fixed keeps it. `held` says how the
// ideal-gas enthalpies of a Jacobian's passes are taken (above).
void stage_enthalpies(const StagePropertyArrays& a, bool keep_fixed,
                      HeldEnthalpies held = HeldEnthalpies::none);

}  // namespace ducol
