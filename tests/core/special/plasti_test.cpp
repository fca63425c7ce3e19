// PlastiForm: construction from a face selection, the chunks, the solver's
// pushes and the commands with their undo, in a live scene of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "core/base/io/chunkfile.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelive.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/special/metaball.h"
#include "core/special/plasti.h"
#include "tests/core/special/mbfixture.h"

namespace {

// Every test runs in a live scene of its own with the resolution state at 5, which the spacing
// figures below depend on, and with an empty undo list.
class Plasti : public ::testing::Test {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so it covers the whole
    // test. The tests read its static list of shown boxes and set its static answer.
    MbBoxWatch boxes;
    void SetUp() override {
        // A fatal failure here keeps the test body from running, but TearDown still runs.
        ASSERT_GE(sceneCreate(sceneLiveHolder()), 0);
        plastiRegisterStateHandlers();
        (void)svSet(kStatePlastiformResolution, 5);
        (void)svSet(kStateFaceSelCommands, 0);
        // Comes last, so that a test which counts undo steps starts from zero.
        undoClearAll();
    }
    void TearDown() override {
        // The undo records and the current object are dropped while the scene still exists; the
        // scene itself goes last.
        undoClearAll();
        selSetCurrobj(nullptr, 0, 0x80);
        mtoolRemoveAll();
        sceneLetLiveGo(sceneLiveHolder(), 0);
    }
    // A cube of edge 2 in the scene, current, with the listed faces selected
    // (all for an empty list).
    Polyhedron* cube(std::initializer_list<int> faces = {}) {
        // The cube is centred on its own origin with corners at +1 and -1. Later checks rely on
        // this: the top face lies at z = 1, and a vertex position points outwards.
        Polyhedron* p = primCreateCube(1, 2, 2, 2);
        sceneAttachObject(p);
        FaceSelection* sel = nullptr;
        EXPECT_GE(faceSelCreate(p, &sel), 0);
        // An empty list means all six faces, so this helper cannot make a cube with nothing
        // selected.
        if (faces.size() == 0) {
            (void)faceSelSetAll(sel, 1);
        } else {
            for (int f : faces) (void)faceSelAdd(sel, f);
        }
        // Done after the selection exists, since the creation command works on the current object
        // and its selected faces.
        selSetCurrobj(p, 3, 0);
        return p;
    }
    // Walks each face's corners in order, and the modulo joins the last corner back to the first.
    // An edge shared by two faces is measured twice, which does no harm to a maximum.
    static double longestEdge(const Polyhedron* p) {
        double best = 0;
        for (int32_t i = 0; i < p->faceCount; ++i) {
            const PolyFace* f = p->faces[i];
            for (int16_t c = 0; c < f->count; ++c) {
                const float* a = p->vertices + 3 * f->corners[c].vertex;
                const float* b = p->vertices + 3 * f->corners[(c + 1) % f->count].vertex;
                best = std::max(best, double(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2])));
            }
        }
        return best;
    }
};

TEST_F(Plasti, WholeCubeRefinesEveryEdgeAndFixesNothing) {
    Polyhedron* source = cube();
    ASSERT_EQ(plastiCreateFromSelection(), 1);
    PlastiFormObject* o = plastiActiveObject();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(selGetCurrobj(), o);
    EXPECT_EQ(o->source, source);
    // For the cube's edge of 2 the spacing comes to 0.095 * 2 = 0.19.
    EXPECT_NEAR(o->spacing, 0.095f * 2, 1e-5);
    ASSERT_NE(o->body, nullptr);
    // The bound is 0.38, twice the spacing.
    EXPECT_LE(longestEdge(o->body), 0.19 * 2 + 1e-5);
    // Particles and mesh vertices go one to one by index; the push and undo tests use the same
    // index for both.
    EXPECT_EQ(o->particleCount, int32_t(o->body->vertexCount));
    EXPECT_EQ(o->faceCount, o->body->faceCount);
    EXPECT_EQ(o->capacity, 5000);
    std::string why;
    EXPECT_TRUE(meshClosedAndConsistent(o->body, &why)) << why;
    for (int32_t i = 0; i < o->particleCount; ++i) {
        const PlastiParticle& p = o->particles[i];
        // State 0 is a particle free to move; a pinned one has -1, as the next test shows.
        ASSERT_EQ(p.state, 0) << i;
        ASSERT_GT(p.faceCount, 0);
        // Around an inner vertex n faces meet n neighbours, so the counts agree. A vertex on an
        // open border would have one neighbour more than faces.
        EXPECT_EQ(p.ringCount, p.faceCount) << "closed fan at " << i;
        // The normal is a unit vector pointing out of the cube.
        const float* q = p.position;
        const double n = std::hypot(p.normal[0], p.normal[1], p.normal[2]);
        EXPECT_NEAR(n, 1.0, 1e-4);
        // The position serves as the outward direction because the cube surrounds its origin; this
        // holds on its edges and corners too.
        EXPECT_GT(p.normal[0] * q[0] + p.normal[1] * q[1] + p.normal[2] * q[2], 0.0f);
    }
    EXPECT_NE(nodeFindChild(o->body, kClassPlastiBodyTag), nullptr);
}

TEST_F(Plasti, OneFacePinsItsNeighbours) {
    cube({0});
    ASSERT_EQ(plastiCreateFromSelection(), 1);
    PlastiFormObject* o = plastiActiveObject();
    // The unselected faces are the ones with more than three corners; the
    // four neighbours gained the midpoints of the refined border.
    std::set<uint32_t> pinned;
    // The refined face is all triangles. Of the five others, the four that share an edge with it
    // gain corners and the opposite one keeps its four, hence 5 kept and 4 longer.
    int longer = 0, kept = 0;
    for (int32_t i = 0; i < o->body->faceCount; ++i) {
        const PolyFace* f = o->body->faces[i];
        if (f->count < 4) continue;
        ++kept;
        longer += f->count > 4;
        for (int16_t c = 0; c < f->count; ++c) pinned.insert(f->corners[c].vertex);
    }
    EXPECT_EQ(kept, 5);
    EXPECT_EQ(longer, 4);
    std::set<uint32_t> fixed;
    for (int32_t i = 0; i < o->particleCount; ++i)
        if (o->particles[i].state == -1) fixed.insert(uint32_t(i));
    // Equality checks both directions: each vertex of an unselected face is fixed, those on the
    // shared border included, and no vertex inside the selected face is.
    EXPECT_EQ(fixed, pinned);
    std::string why;
    EXPECT_TRUE(meshClosedAndConsistent(o->body, &why)) << why;
}

TEST_F(Plasti, AnOpenBorderIsRefused) {
    // A box without its first face.
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    faceFree(&p->faces[0]);
    // The last face fills the freed slot, so the array stays dense. The four edges of the removed
    // face now belong to one face each, which makes the border open.
    p->faces[0] = p->faces[--p->faceCount];
    sceneAttachObject(p);
    FaceSelection* sel = nullptr;
    ASSERT_GE(faceSelCreate(p, &sel), 0);
    (void)faceSelSetAll(sel, 1);
    selSetCurrobj(p, 3, 0);
    EXPECT_EQ(plastiCreateFromSelection(), 0);
    // One message box tells the user, and the polyhedron stays current as it was.
    EXPECT_EQ(MbBoxWatch::shown.size(), 1u);
    EXPECT_EQ(selGetCurrobj(), p);
}

TEST_F(Plasti, ChunkRoundTripsAndRefusesBadCounts) {
    cube();
    ASSERT_EQ(plastiCreateFromSelection(), 1);
    PlastiFormObject* o = plastiActiveObject();
    // Chosen to show truncation: the text form stores whole millionths, so 12345.6 is written as
    // 12345 where rounding would give 12346. It then reads back as 0.012345.
    o->spacing = 0.0123456f;
    for (int form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form);
        const std::string path = mbTemp(form ? "p.qob" : "pb.qob");
        ASSERT_GE(objfileSaveObject(o, path.c_str(), form), 0);
        if (form == kChunkFormText) {
            FILE* f = std::fopen(path.c_str(), "rb");
            // Room for 4 MiB, cut down to the bytes actually read; anything beyond that would not
            // be searched.
            std::string text(1 << 22, '\0');
            text.resize(std::fread(text.data(), 1, text.size(), f));
            std::fclose(f);
            // The newlines on both sides make this match a whole line, so a longer number such as
            // 123456 would not pass.
            EXPECT_NE(text.find("\nParticle spacing 12345\n"), std::string::npos);
            EXPECT_NE(text.find("\nParticles informations"), std::string::npos);
        }
        void* back = nullptr;
        ASSERT_GE(objfileLoadObject(&back, path.c_str()), 0);
        ASSERT_EQ(nodeGetClassId(back), kClassPlastiForm);
        auto* b = static_cast<PlastiFormObject*>(back);
        EXPECT_NEAR(b->spacing, 0.012345f, 1e-7);
        EXPECT_EQ(b->particleCount, o->particleCount);
        EXPECT_EQ(b->capacity, o->capacity);
        ASSERT_NE(b->body, nullptr);
        EXPECT_EQ(int32_t(b->body->vertexCount), o->particleCount);
        for (int32_t i = 0; i < o->particleCount; ++i) {
            EXPECT_EQ(b->particles[i].ringCount, o->particles[i].ringCount);
            // Only the first ringCount entries are compared, as those past the count carry no
            // meaning.
            EXPECT_EQ(std::memcmp(b->particles[i].ring, o->particles[i].ring,
                                  sizeof(int32_t) * size_t(o->particles[i].ringCount)),
                      0);
        }
        (void)nodeDeleteTree(back);
    }
    // A ring count beyond the lists refuses the chunk.
    o->particles[3].ringCount = 41;
    const std::string bad = mbTemp("bad.qob");
    o->particles[3].ringCount = 6;
    ASSERT_GE(objfileSaveObject(o, bad.c_str(), kChunkFormText), 0);
    FILE* f = std::fopen(bad.c_str(), "rb");
    std::string text(1 << 22, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    // The text form is used here because its count can be found and edited as a plain line.
    const size_t at = text.find("\nLast vertex ");
    ASSERT_NE(at, std::string::npos);
    // The replaced stretch stops before the next newline, so the lines that follow stay intact.
    text.replace(at, text.find('\n', at + 1) - at, "\nLast vertex 3");  // fewer than the particles
    f = std::fopen(bad.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    void* back = nullptr;
    const int32_t rc = objfileLoadObject(&back, bad.c_str());
    // Either outcome counts as a refusal: an error code, or a load that yields something other
    // than a PlastiForm object. The class is asked for only if the load succeeded.
    EXPECT_TRUE(rc < 0 || nodeGetClassId(back) != kClassPlastiForm);
    if (back) (void)nodeDeleteTree(back);
}

TEST_F(Plasti, ToolsAndTheirPushes) {
    cube();
    ASSERT_EQ(plastiCreateFromSelection(), 1);
    PlastiFormObject* o = plastiActiveObject();
    // Setting the state runs the registered handler, which builds the tool mesh in the active
    // object.
    stateSet(kStatePlastiTool, 2);  // cylinder
    ASSERT_NE(o->tool, nullptr);
    EXPECT_EQ(o->tool->vertexCount, 130u);
    float lo = 1e9f, hi = -1e9f;
    for (uint32_t v = 0; v < o->tool->vertexCount; ++v) {
        lo = std::min(lo, o->tool->vertices[3 * v]);
        hi = std::max(hi, o->tool->vertices[3 * v]);
    }
    // The tool's width in x is twice its radius of 2.2 spacings: 4.4 * 0.19 = 0.836.
    EXPECT_NEAR(hi - lo, 2 * 2.2f * o->spacing, 1e-4);
    stateSet(kStatePlastiTool, 1);  // the sphere replaces it
    EXPECT_EQ(o->tool->vertexCount, 58u);
    EXPECT_EQ(svGet(kStatePlastiTool), 1);
    // Editing the tool mesh leaves no tool kind in the panel.
    o->tool->vertexCount = 57;
    // The tool kind is worked out from the mesh itself. With 57 vertices instead of 58 it no
    // longer matches the sphere, so the panel falls back to 0.
    plastiPanelFromObject(o);
    EXPECT_EQ(svGet(kStatePlastiTool), 0);
    o->tool->vertexCount = 58;
    (void)svSet(kStatePlastiTool, 1);
    // A move of zero does nothing; a move pushes the particles it meets.
    const float r = 2.2f * o->spacing;
    // The solver measures the move from the saved placement, so saving the current one and solving
    // to the same place is a move of zero.
    plastiSaveToolPlacement(o->tool->head.axes, &o->tool->head.xform);
    EXPECT_EQ(plastiSolveStep(o->tool->head.axes, &o->tool->head.xform, 8), 0);
    // Put the tool's centre half a radius inside the top face, above a particle.
    int32_t top = -1;
    // Takes the first particle on the top face within 0.3 of its middle, well away from the cube's
    // edges at 1.
    for (int32_t i = 0; i < o->particleCount && top < 0; ++i)
        if (std::fabs(o->particles[i].position[2] - 1) < 1e-5 && std::fabs(o->particles[i].position[0]) < 0.3f &&
            std::fabs(o->particles[i].position[1]) < 0.3f)
            top = i;
    ASSERT_GE(top, 0);
    const float* q = o->particles[top].position;
    // Entries 3, 7 and 11 hold the translation. Adding the particle's local position to them gives
    // its place in the scene as long as the body's axes are not turned or scaled.
    Mx34 at = o->body->head.xform;
    at.m[3] += q[0];
    at.m[7] += q[1];
    // The centre ends 0.5 r = 0.209 above the particle, so the sphere of radius 0.418 reaches as
    // far below the face and holds the particle inside.
    at.m[11] += q[2] + 0.5f * r;
    Mx34 start = at;
    // The start is 0.57 higher, its centre 0.779 above the face. That is more than the radius, so
    // the tool begins clear of the surface.
    start.m[11] += 3.0f * o->spacing;  // a move of 3 spacings
    o->tool->head.xform = start;
    plastiSaveToolPlacement(o->tool->head.axes, &start);
    o->tool->head.xform = at;
    // Copied now because q points into the particle that the solver is about to move.
    const float before = q[2];
    ASSERT_EQ(plastiSolveStep(o->tool->head.axes, &at, 8), 1);
    // Pushed down out of the tool (then relaxed a little back).
    EXPECT_LT(o->particles[top].position[2], before - 0.25f * r);
    // The solver writes the new position to the mesh vertex as well, bit for bit.
    EXPECT_EQ(o->body->vertices[3 * top + 2], o->particles[top].position[2]);
}

// A move is cut into steps of half a spacing: with "On Release" Esc is
// polled once a step, so the polls count the steps.
TEST_F(Plasti, MovesAreCutIntoHalfSpacingSteps) {
    cube();
    ASSERT_EQ(plastiCreateFromSelection(), 1);
    PlastiFormObject* o = plastiActiveObject();
    stateSet(kStatePlastiTool, 1);
    ASSERT_NE(o->tool, nullptr);
    (void)svSet(kStatePlastiRedraw, 1);
    // A copy of the current services with just the abort poll replaced, so everything else behaves
    // as before.
    ShellServices saved = *shellCurrent(), counting = saved;
    // Static, because a lambda that becomes a plain function pointer cannot capture a local.
    static int polls;
    counting.appCheckAbort = [](uint32_t) {
        ++polls;
        // Zero means no abort, so the solver runs through all its steps.
        return int32_t(0);
    };
    // With a step of half a spacing, 3.0 spacings take 6 steps. A move of 0.4 is shorter than one
    // step but still takes 1, and a zero move takes none and returns 0.
    const struct {
        float spacings;
        int32_t result, steps;
    } kMoves[] = {{3.0f, 1, 6}, {0.4f, 1, 1}, {0.0f, 0, 0}};
    for (const auto& k : kMoves) {
        SCOPED_TRACE(k.spacings);
        // Away from the body, so that the pushes change nothing.
        Mx34 from = o->tool->head.xform;
        from.m[3] += 10;
        Mx34 to = from;
        to.m[3] += k.spacings * o->spacing;
        plastiSaveToolPlacement(o->tool->head.axes, &from);
        polls = 0;
        // The counting services are in place for the solver call alone, so polls from elsewhere do
        // not add to the count.
        shellInstall(&counting);
        const int32_t rc = plastiSolveStep(o->tool->head.axes, &to, 8);
        shellInstall(&saved);
        EXPECT_EQ(rc, k.result);
        EXPECT_EQ(polls, k.steps);
    }
}

TEST_F(Plasti, UndoTheDragThenTheCreation) {
    Polyhedron* source = cube();
    ASSERT_EQ(plastiCreateFromSelection(), 1);
    PlastiFormObject* o = plastiActiveObject();
    stateSet(kStatePlastiTool, 1);
    stateSet(kStatePlastiMode, 1);  // takes the snapshot
    const int32_t count = o->particleCount;
    // Copied before the edit, to compare with what undo brings back.
    std::vector<float> was(o->body->vertices, o->body->vertices + 3 * size_t(o->body->vertexCount));
    // The mesh and the particle hold the same position, so a drag is imitated by changing both.
    o->body->vertices[2] += 0.5f;
    o->particles[0].position[2] += 0.5f;
    plastiPushUndo(o, 1);
    // The first step restores the snapshot taken when the mode was set, in the mesh and in the
    // particles.
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(o->particleCount, count);
    EXPECT_EQ(std::vector<float>(o->body->vertices, o->body->vertices + was.size()), was);
    EXPECT_EQ(o->particles[0].position[2], was[2]);
    // The second step already reaches the creation, so setting the tool and the mode left no undo
    // step of their own. The object is gone afterwards and the source polyhedron is current again.
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(selGetCurrobj(), source);
    EXPECT_EQ(plastiFindObject(source), nullptr);
    EXPECT_EQ(plastiActiveObject(), nullptr);
}

TEST_F(Plasti, SelectAllTogglesAndRemoveGivesThePolyhedronBack) {
    Polyhedron* p = cube({0, 1});
    // Command 2 toggles: with anything selected it clears the selection, with nothing selected it
    // takes all faces.
    stateSet(kStateFaceSelCommands, 2);
    auto* sel = static_cast<FaceSelection*>(nodeFindChild(p, kClassFaceSelection));
    EXPECT_EQ(sel, nullptr);  // some were selected: all deselected, the record gone
    stateSet(kStateFaceSelCommands, 2);
    sel = static_cast<FaceSelection*>(nodeFindChild(p, kClassFaceSelection));
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->selectedCount, p->faceCount);
    // The state returns to 0 once the command is carried out, so it acts as a button rather than a
    // setting.
    EXPECT_EQ(svGet(kStateFaceSelCommands), 0);
    ASSERT_EQ(plastiCreateFromSelection(), 1);
    PlastiFormObject* o = plastiActiveObject();
    // An answer of 0 declines the question: the call returns null and the object stays active.
    MbBoxWatch::answer = 0;
    EXPECT_EQ(plastiRemove(o), nullptr);
    EXPECT_EQ(plastiActiveObject(), o);
    MbBoxWatch::answer = 1;
    // Null stands for the active object. The body comes back as an ordinary polyhedron, takes over
    // as the current object and belongs to no PlastiForm object any more.
    void* body = plastiRemove(nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(nodeGetClassId(body), kClassPolyhedron);
    EXPECT_EQ(plastiFindObject(body), nullptr);
    EXPECT_EQ(selGetCurrobj(), body);
    EXPECT_EQ(plastiRemove(body), body);  // not PlastiForm: itself
}

// A scene with a metaball group and a PlastiForm object with its tool
// loads back, in both forms, into the same surface and the same particles.
TEST_F(Plasti, SceneWithBothKindsRebuildsTheSame) {
    (void)svSet(kStateMetaballsRefresh, 4);
    (void)svSet(kStateMetaballsResolution, 30);
    void* group = nullptr;
    ASSERT_GE(mbGroupCreate(&group), 0);
    ASSERT_GE(mbCreatePrimitiveGroup(group), 0);
    for (float x : {0.0f, 1.5f}) {
        Polyhedron* p = primCreateSphere(16, 8, 1.0f);
        p->head.xform = kMxIdentity;
        // Centres at x = 5 and 6.5 keep the group clear of the cube, which reaches only to x = 1.
        p->head.xform.m[3] = x + 5;
        p->second = x > 0 ? 2.5f : 2.0f;
        (void)nodeAttachChild(mbPrimitiveGroup(group), p);
    }
    sceneAttachObject(group);
    void* out = nullptr;
    ASSERT_EQ(mbPolygonize(group, &out, kMbModeFull), 1);
    // Once more, so the grid takes in the surface's own box as a load's does.
    static_cast<MetaballGroup*>(group)->cachedResolution = 0;
    ASSERT_EQ(mbPolygonize(group, &out, kMbModeFull), 1);
    // Taken from the second run, the one comparable with a rebuild after loading.
    const uint32_t surface = static_cast<Polyhedron*>(out)->vertexCount;
    cube();
    ASSERT_EQ(plastiCreateFromSelection(), 1);
    stateSet(kStatePlastiTool, 2);
    // Kept as a number, since the loads below put other objects in the live scene.
    const int32_t particles = plastiActiveObject()->particleCount;
    for (int form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form);
        const std::string path = mbTemp(form ? "both.scn" : "bothb.scn");
        ASSERT_EQ(objfileSaveScene(*sceneLiveHolder(), path.c_str(), form), 0);
        // Loads into the same holder that was saved, so the binary pass saves what the text pass
        // loaded and any drift would add up.
        ASSERT_EQ(objfileLoadScene(path.c_str(), sceneLiveHolder(), 0), 0);
        MetaballGroup* g = nullptr;
        PlastiFormObject* o = nullptr;
        for (void* c = nodeFirstSubobject(*sceneLiveHolder()); c; c = nodeNextSubobject(c)) {
            if (nodeGetClassId(c) == kClassMetaballGroup) g = static_cast<MetaballGroup*>(c);
            if (nodeGetClassId(c) == kClassPlastiForm) o = static_cast<PlastiFormObject*>(c);
        }
        ASSERT_NE(g, nullptr);
        ASSERT_NE(o, nullptr);
        ASSERT_NE(mbOutput(g), nullptr);
        EXPECT_EQ(mbOutput(g)->vertexCount, surface);
        // The surface was rebuilt at the resolution set at the start of the test.
        EXPECT_EQ(g->cachedResolution, 30);
        ASSERT_NE(o->body, nullptr);
        ASSERT_NE(o->tool, nullptr);
        EXPECT_EQ(o->particleCount, particles);
        EXPECT_NE(o->changedMesh, nullptr);
        EXPECT_NE(nodeFindChild(o->tool, kClassPlastiToolTag), nullptr);
        // The panel shows the cylinder again, matching the tool that was loaded.
        EXPECT_EQ(svGet(kStatePlastiTool), 2);
    }
}

}  // namespace
