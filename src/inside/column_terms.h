// Building blocks shared by the balance and energy routines of the inside
// loop and of the energy Newton step: the stage range of each column section,
// the walk over the attached items that enter a stage, compositions read from
// a row or a column of a matrix, mixture molar masses, the relative enthalpy
// of a stream entering a stage, the subcooled head liquid of a section, the
// feed term and the free-water terms of the head stages.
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

#include <cstdint>

#include "common/views.h"

namespace ducol {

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

// True when nsec is not negative, every section has at least min_stages
// stages and the sections cover exactly nstg stages.
bool sections_cover(Index nsec, const Vec<const std::int64_t>& nss, Index nstg,
                    Index min_stages);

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

    // Number of items of kind 1 to 4 entering stage j.
    Index count(Index kind, Index j) const;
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

// Calls f(item) for every item of `kind` entering stage j, in list order.
template <class F>
void for_each_entering(const AttachmentTable& table, Index kind, Index j, const RatioBasis& basis,
                       F&& f) {
    const Index n = table.count(kind, j);
    for (Index pos = 1; pos <= n; ++pos) f(attached_item(table, kind, j, pos, basis));
}

// Calls f(kind, item) for the items of kinds 1, 2, 3 and 4 entering stage j,
// kind by kind, each in list order.
template <class F>
void for_each_entering(const AttachmentTable& table, Index j, const RatioBasis& basis, F&& f) {
    for (Index kind = 1; kind <= 4; ++kind)
        for_each_entering(table, kind, j, basis, [&](const AttachedItem& a) { f(kind, a); });
}

// ---------------------------------------------------------------------------
// Compositions, molar masses and relative enthalpies

// Mole fractions read from a row of a stage-by-component matrix (element
// (j, i)) or from a column of a component-by-column matrix (element (i, c)).
class Composition {
public:
    static Composition row(const Mat<const double>& m, Index j) { return {m, j, true}; }
    static Composition column(const Mat<const double>& m, Index c) { return {m, c, false}; }
    double operator()(Index i) const { return by_row_ ? m_(at_, i) : m_(i, at_); }

private:
    Composition(const Mat<const double>& m, Index at, bool by_row)
        : m_(m), at_(at), by_row_(by_row) {}
    Mat<const double> m_;
    Index at_;
    bool by_row_;
};

// MW(z) = sum z(i) MW(IDX(i)) over i = 1 to nc; 0 when nc < 1.
double mixture_molar_mass(const Composition& z, Index nc, const Vec<const std::int64_t>& idx);

// e(h, z, c; j) = h - hl_j + sum z(i) (HIG(i, c) - HIG(i, j)).
double relative_enthalpy(double h, double hl_j, const Composition& z, Index nc,
                         const Mat<const double>& hig, Index c, Index j);

// sum z(i) HIG(i, c).
double ideal_gas_sum(const Composition& z, Index nc, const Mat<const double>& hig, Index c);

// The ideal-gas molar enthalpies of the nc listed components at t, from the
// property service, into out(1..nc). The service's status is not examined.
void ideal_gas_enthalpies_at(double t, Index nc, const std::int64_t* idx, double* out);

// ---------------------------------------------------------------------------
// Section head liquid

// The temperature of the liquid that section k returns from its head stage,
// from the section's specifications: TSEC when given, else the head stage's
// temperature less DTSEC. False (t untouched) when neither is given.
bool section_liquid_temperature(double tsec, double dtsec, double t_head, double& t);

// Molar departure of the section head liquid with composition z at
// temperature t, from the model in slot `slot`. Every head-liquid model is
// referred to TREF(1), whatever section it belongs to.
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

}  // namespace ducol
