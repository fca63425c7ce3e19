// The numeric entry of the Sweep panel.
#include "core/model/pedit/peditnum.h"

#include <cstdio>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/expr.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/formats/normalise.h"
#include "core/model/pedit/pedit.h"

namespace {

// Holds one vector in metres and mirrors it as text in three state variables. Showing multiplies
// by the display factor and stores new atoms; parsing evaluates the atoms and divides by the same
// factor. A translating drag can also move the vector, which is then shown again.
constexpr int16_t kFieldStates[3] = {117, 118, 119};
constexpr uint16_t kObjectUnitsBit = 1;

float gEntry[3] = {0, 0, 0.5f};

float displayFactor() {
    const uint16_t unit =
        (svGet(kStateUnitFlags) & kObjectUnitsBit) ? svGet(kStateObjectUnits) : svGet(kStateWorldUnits);
    return unitsPerMeter(unit);
}

struct Follow {
    const TransformRecord* r;
};

int32_t followVisit(void* node, void* arg) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    PeditRecord* rec = peditFindRecord(node);
    if (!rec || !animGetScript(rec)) return 0;
    float range[2] = {0, 0};
    animGetTimeRange(rec, range);
    // A range whose end lies before its start counts as ending at 0.
    const float end = range[1] < range[0] ? 0.0f : range[1];
    // The comparison is exact, so a record even slightly off its last key time is passed over.
    if (rec->appliedKeyTime != end) return 0;
    mxTransformPoint3f(gEntry, gEntry, &static_cast<Follow*>(arg)->r->s);
    peditShowNumericEntry();
    return 1;
}

}  // namespace

float* peditNumericEntry() {
    return gEntry;
}

void peditResetNumericEntry() {
    gEntry[0] = 0;
    gEntry[1] = 0;
    gEntry[2] = 0.5f;
    peditShowNumericEntry();
}

void peditShowNumericEntry() {
    const float factor = displayFactor();
    for (int k = 0; k < 3; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(gEntry[k] * factor));
        const AtomHandle fresh = atomIntern(text);
        // The old handle is read before the state changes and released after it, so the state does
        // not name a released atom in between.
        const AtomHandle old = svGet(kFieldStates[k]);
        (void)svSet(kFieldStates[k], fresh);
        if (old) atomRelease(old);
    }
}

bool peditEvalNumericField(float* out, uint16_t atom) {
    ExprContext ctx;
    const char* text = atom ? atomGetString(atom) : "";
    // Too long a text is refused with the evaluator's syntax box.
    if (exprPrepare(&ctx, text ? text : "") < 0) return false;
    float value = 0;
    (void)exprEvaluate(&ctx, &value);
    // The caller's value is written on success alone, so a failed field leaves it as it was.
    if (ctx.error) return false;
    *out = value;
    return true;
}

int32_t peditParseNumericEntry() {
    const float factor = displayFactor();
    int32_t parsed = 0;
    for (int k = 0; k < 3; ++k) {
        float v = 0;
        parsed = peditEvalNumericField(&v, svGet(kFieldStates[k])) ? 1 : 0;
        // With a factor of 100, a typed 50 becomes 0.5 m, which peditShowNumericEntry prints as
        // 50.000.
        if (parsed) gEntry[k] = v / factor;
    }
    return parsed;
}

void peditNumericFollowTree(void* obj, const TransformRecord* r) {
    if (!obj || !r || !(r->kind & 1)) return;
    Follow f{r};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = followVisit;
    req.argument = &f;
    req.mode = kWalkAll;
    (void)treeWalk(obj, &req);
}

void peditNumericFieldSet(uint16_t, uint16_t, uint16_t) {
    (void)peditParseNumericEntry();
}
