// The editor's refresh after a key edit updates only the rows of the edited
// object; these cases check that the model it leaves is the one a whole
// rebuild gives, over random edits made in the editor and in the core.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ruxeditor/ruxcmds.h"
#include "tests/ruxeditor/ruxfixture.h"

namespace {

class RuxRefreshTest : public RuxEditorTest {
  protected:
    // Every item with its kind, name, object, type, span, key times and
    // row, depth first; then the rows as the tree holds them. (The play
    // range is left out: a key drag does not sync it, a rebuild does.)
    static std::string model() {
        std::string out;
        std::function<void(const CRuxItem*, int)> walk = [&](const CRuxItem* i, int depth) {
            char line[200];
            std::snprintf(line, sizeof line, "%*s%d %s %p %d [%g %g]", depth * 2, "", i->kind,
                          i->name.c_str(), static_cast<const void*>(i->obj), i->type,
                          double(i->spanStart), double(i->spanEnd));
            out += line;
            for (const auto& k : i->keys) {
                std::snprintf(line, sizeof line, " %g%s", double(k->time), k->track == i ? "" : "!");
                out += line;
            }
            if (i->parent) {
                const HTREEITEM up = i->parent->parent ? i->parent->row : TVI_ROOT;
                out += " | " + tree()->GetItemText(i->row) + " " +
                       std::to_string(tree()->GetItemImage(i->row)) +
                       (tree()->GetParentItem(i->row) == up ? "" : " misplaced");
            }
            out += "\n";
            for (const auto& c : i->children) walk(c.get(), depth + 1);
        };
        if (doc()->root()) walk(doc()->root(), 0);
        return out + rows() + std::to_string(tree()->count()) + " rows\n";
    }
    // The model a rebuild of the present one gives.
    static std::string rebuilt() {
        ruxFlags().skipNextRebuild = true;
        doc()->rebuild();
        return model();
    }
    // The model a rebuild from nothing gives.
    static std::string fresh() {
        view()->clearSelection();
        doc()->deleteModel();
        ruxFlags().skipNextRebuild = true;
        doc()->rebuild();
        return model();
    }
    static CTrackView* view() { return ruxApp()->frame()->m_trackView.get(); }
    static void keyAt(void* p, int type, float t) {
        (void)svSet(kStateAnimOptions, 0);
        (void)vlxAnimSetActiveTime(t);
        ASSERT_GE(vlxSobjSetFrame(h<vlxSOBJ>(p), type), 0);
        (void)vlxAnimSetActiveTime(0);
    }
    static void expandAll() {
        for (int pass = 0; pass < 4; ++pass)
            for (HTREEITEM r : tree()->visibleItems()) tree()->Expand(r, TRUE);
    }
    // The items of a kind, in row order.
    static std::vector<CRuxItem*> items(int kind) {
        std::vector<CRuxItem*> out;
        std::function<void(CRuxItem*)> walk = [&](CRuxItem* i) {
            for (const auto& c : i->children) {
                if (c->kind == kind) out.push_back(c.get());
                walk(c.get());
            }
        };
        walk(doc()->root());
        return out;
    }
    static std::vector<CKeyMarker*> markers() {
        std::vector<CKeyMarker*> out;
        for (CRuxItem* t : items(kRuxTrack))
            for (const auto& k : t->keys) out.push_back(k.get());
        return out;
    }
    static int xOf(float frame) {
        return int(frame * doc()->zoom) + CRuxEditDoc::kOrigin - doc()->hScroll;
    }
    // The right-click point of a row's visible line at a frame.
    static bool pointAt(const CRuxItem* row, float frame) {
        const std::vector<HTREEITEM> shown = tree()->visibleItems();
        for (size_t n = 0; n < shown.size(); ++n)
            if (shown[n] == row->row) {
                CTrackView* v = view();
                v->m_firstRow = 0;
                v->m_menuPoint = {xOf(frame), LONG(n) * v->m_rowHeight + v->m_rowHeight / 2};
                return true;
            }
        return false;
    }

    // Objects: five boxes and two groups of two; nested, the second group
    // holds a group of one instead.
    std::vector<void*> objects;
    std::vector<void*> groups;
    void makeScene(bool nested) {
        for (const char* n : {"A", "B", "C", "D", "E"}) objects.push_back(animated(nullptr, n));
        groups.push_back(group(nullptr, "G"));
        groups.push_back(group(nullptr, "H"));
        objects.push_back(animated(groups[0], "G1"));
        objects.push_back(animated(groups[0], "G2"));
        if (nested) {
            void* inner = group(groups[1], "H1");
            groups.push_back(inner);
            objects.push_back(animated(inner, "H11"));
        } else {
            objects.push_back(animated(groups[1], "H1"));
            objects.push_back(animated(groups[1], "H2"));
        }
        std::mt19937 rng(7);
        for (void* o : objects)
            for (int type : {VLX_ATTR_MOVE, VLX_ATTR_ROTATE, VLX_ATTR_SCALE})
                for (int k = 0; k < 3; ++k)
                    if (rng() % 3) keyAt(o, type, float(5 + rng() % 60));
    }

    // One random edit; a name of what was done.
    std::string randomEdit(std::mt19937& rng) {
        CRuxEditDoc* d = doc();
        CTrackView* v = view();
        auto pick = [&](auto& list) { return list[rng() % list.size()]; };
        std::vector<CKeyMarker*> keys = markers();
        std::vector<CRuxItem*> spans = items(kRuxObject);
        for (CRuxItem* f : items(kRuxFolder)) spans.push_back(f);
        spans.erase(spans.begin());  // not the scene row
        auto selectSome = [&] {
            v->clearSelection();
            for (unsigned n = 1 + rng() % 3; n > 0 && !keys.empty(); --n) v->select(pick(keys));
        };
        switch (rng() % 11) {
        case 0: {  // a key drag of a few selected keys
            if (keys.empty()) return "none";
            selectSome();
            CKeyMarker* k = v->selection().front();
            v->keyDragStep(k, xOf(k->time + float(int(rng() % 41) - 20)), rng() % 2 == 0);
            v->keyDragEnd(k);
            v->clearSelection();
            return "key drag";
        }
        case 1: {  // a span moved or stretched
            if (spans.empty()) return "none";
            CRuxItem* row = pick(spans);
            if (row->spanStart == 0 && row->spanEnd == 0) return "none";
            const RuxHit kinds[] = {kHitSpan, kHitStart, kHitEnd};
            const int from = xOf(row->spanStart + 1);
            v->spanDragStep(row, kinds[rng() % 3], from, from + int(rng() % 61) - 30);
            v->spanDragEnd(row);
            return "span drag";
        }
        case 2:  // the selected keys deleted
            if (keys.empty()) return "none";
            selectSome();
            v->deleteSelected();
            return "delete keys";
        case 3: {  // copied and pasted onto a row
            if (keys.empty()) return "none";
            selectSome();
            v->copySelected(rng() % 3 == 0);
            // A cut may have taken rows with it.
            std::vector<CRuxItem*> targets = items(kRuxObject);
            for (CRuxItem* f : items(kRuxFolder)) targets.push_back(f);
            for (CRuxItem* t : items(kRuxTrack)) targets.push_back(t);
            v->paste(pick(targets), float(rng() % 80));
            return "copy and paste";
        }
        case 4: {  // New and Delete from the track view's menu
            std::vector<CRuxItem*> tracks = items(kRuxTrack);
            if (tracks.empty()) return "none";
            CRuxItem* t = pick(tracks);
            const bool make = t->keys.empty() || rng() % 2;
            if (!pointAt(t, make ? float(rng() % 90) : t->keys[rng() % t->keys.size()]->time))
                return "none";
            (void)v->onCommand(make ? kCmdNew : kCmdMenuDelete);
            return make ? "new key" : "menu delete";
        }
        case 5: {  // keys cut in the core, the core names the object
            void* o = pick(objects);
            const float from = float(rng() % 60);
            (void)vlxSobjCutAnim(h<vlxSOBJ>(o), rng() % 2 ? VLX_ATTR_MOVE : 0, from,
                                 from + float(rng() % 20), nullptr);
            EXPECT_EQ(RuxEditorRefresh(o), 1);
            return "core cut";
        }
        case 6: {  // a key set in the core
            void* o = pick(objects);
            keyAt(o, rng() % 2 ? VLX_ATTR_SCALE : VLX_ATTR_MOVE, float(rng() % 90));
            EXPECT_EQ(RuxEditorRefresh(o), 1);
            return "core key";
        }
        case 7: {  // moved into another group or out to the top
            void* o = pick(objects);
            void* to = rng() % 3 == 0 ? nullptr : pick(groups);
            if (nodeAttachChild(to, o) != 0) return "none";
            if (!to) (void)sceneInsert(scene, o, 1);
            EXPECT_EQ(RuxEditorRefresh(o), 1);
            return "move";
        }
        case 8: {  // Record key frame on a selected row
            std::vector<CRuxItem*> rows = items(kRuxTrack);
            for (CRuxItem* o : items(kRuxObject)) rows.push_back(o);
            if (rows.empty()) return "none";
            CRuxItem* row = pick(rows);
            (void)tree()->SelectItem(row->row);
            const float t = float(rng() % 90);
            (void)vlxAnimSetActiveTime(t);
            ruxApp()->frame()->setFrameText(std::to_string(int(t)));
            ruxApp()->frame()->onCommand(kCmdRecordKey);
            (void)vlxAnimSetActiveTime(0);
            return "record key";
        }
        case 9: {  // a key set by the engine, whose refresh names no object
            void* o = pick(objects);
            keyAt(o, rng() % 2 ? VLX_ATTR_ROTATE : VLX_ATTR_MOVE, float(rng() % 90));
            return "engine key";
        }
        default: {  // the span of a row cut from its menu
            if (spans.empty()) return "none";
            CRuxItem* row = pick(spans);
            if (!pointAt(row, 0)) return "none";
            v->m_menuPoint.x = LONG(d->frameToPixel(row->spanStart) - d->hScroll);
            (void)v->onCommand(kCmdMenuDelete);
            return "menu delete span";
        }
        }
    }
    // Random edits; after every one the model equals the one a rebuild of
    // the present model gives and, when asked, the one built from nothing.
    void randomEdits(const RuxFilter& filter, unsigned seed, bool fromNothing) {
        std::mt19937 rng(seed);
        open(filter);
        expandAll();
        ASSERT_EQ(model(), rebuilt());
        int edits = 0;
        for (int step = 0; step < 80; ++step) {
            const std::string what = randomEdit(rng);
            if (what == "none") continue;
            ++edits;
            const std::string incremental = model();
            ASSERT_EQ(incremental, rebuilt()) << what << " at step " << step << ", filter "
                                              << filter.objDisplay << "/" << filter.showTracks;
            if (fromNothing) {
                // A moved object's row comes last under its new parent.
                const std::string built = fresh();
                if (what != "move") {
                    ASSERT_EQ(incremental, built) << what << " at step " << step;
                }
                expandAll();
            }
        }
        EXPECT_GT(edits, 20);
    }
};

// Every track listed, so that none comes or goes: the incremental model is
// the one built from nothing.
TEST_F(RuxRefreshTest, IncrementalRefreshEqualsAFreshModel) {
    makeScene(false);
    randomEdits({.objDisplay = 0, .showTracks = 0}, 20261229, true);
}

// With each filter, and a group in a group (rows a rebuild does not reach
// from nothing): the incremental model is the one a rebuild makes of it.
TEST_F(RuxRefreshTest, IncrementalRefreshEqualsARebuild) {
    makeScene(true);
    unsigned seed = 1229;
    for (const RuxFilter& f : {RuxFilter{.objDisplay = 0, .showTracks = 0},
                               RuxFilter{.objDisplay = 0, .showTracks = 1},
                               RuxFilter{.objDisplay = 1, .showTracks = 1},
                               RuxFilter{.objDisplay = 1, .showTracks = 0}}) {
        randomEdits(f, ++seed, false);
        if (HasFatalFailure()) return;
    }
}

// A key edit named by the core reads only that object's keys: another
// object changed in the core without a word keeps its rows until a rebuild.
TEST_F(RuxRefreshTest, TheCoresRefreshOfOneObjectReadsOnlyItsRows) {
    Polyhedron* a = animated(nullptr, "A");
    Polyhedron* b = animated(nullptr, "B");
    keyAt(a, VLX_ATTR_MOVE, 10);
    keyAt(b, VLX_ATTR_MOVE, 20);
    open();
    auto trackOf = [&](void* o) {
        return doc()->sceneItem()->child(h<vlxSOBJ>(o), kRuxObject)->folder()->track(VLX_ATTR_MOVE);
    };
    ASSERT_GE(vlxSobjCutAnim(h<vlxSOBJ>(b), VLX_ATTR_MOVE, 20, 20, nullptr), 0);
    keyAt(a, VLX_ATTR_MOVE, 30);
    keyAt(b, VLX_ATTR_MOVE, 25);
    ASSERT_GE(vlxSobjShiftFrame(h<vlxSOBJ>(a), VLX_ATTR_MOVE, 10, 12, 1), 0);
    ASSERT_GE(vlxSobjShiftFrame(h<vlxSOBJ>(b), VLX_ATTR_MOVE, 25, 40, 1), 0);
    ASSERT_EQ(RuxEditorRefresh(a), 1);
    ASSERT_EQ(trackOf(a)->keys.size(), 2u);
    EXPECT_EQ(trackOf(a)->keys[0]->time, 12);
    EXPECT_EQ(trackOf(b)->keys.front()->time, 25);  // as the last key set left it
    EXPECT_EQ(doc()->sceneItem()->spanEnd, 40);      // the scene's span is read
    ASSERT_EQ(RuxEditorRefresh(nullptr), 1);
    EXPECT_EQ(trackOf(b)->keys.front()->time, 40);
}

// A key the engine sets or unsets (the refresh it sends through the
// selection controls asks for everything) reads only the keyed object's
// rows; an object without a row yet still gets one, through a rebuild.
TEST_F(RuxRefreshTest, AKeyTheEngineSetsReadsOnlyItsObjectsRows) {
    Polyhedron* a = animated(nullptr, "A");
    Polyhedron* b = animated(nullptr, "B");
    Polyhedron* c = animated(nullptr, "C");
    keyAt(a, VLX_ATTR_MOVE, 10);
    keyAt(b, VLX_ATTR_MOVE, 20);
    open({.objDisplay = 1});
    auto times = [&](void* o) {
        std::vector<float> out;
        const CRuxItem* i = doc()->sceneItem()->child(h<vlxSOBJ>(o), kRuxObject);
        const CRuxItem* t = i && i->folder() ? i->folder()->track(VLX_ATTR_MOVE) : nullptr;
        if (t)
            for (const auto& k : t->keys) out.push_back(k->time);
        return out;
    };
    ASSERT_GE(vlxSobjCutAnim(h<vlxSOBJ>(b), VLX_ATTR_MOVE, 20, 20, nullptr), 0);
    keyAt(a, VLX_ATTR_MOVE, 30);
    EXPECT_EQ(times(a), (std::vector<float>{10, 30}));
    EXPECT_EQ(times(b), std::vector<float>{20});  // changed without a word
    EXPECT_EQ(doc()->sceneItem()->spanEnd, 30);
    (void)vlxAnimSetActiveTime(30);
    ASSERT_GE(vlxSobjUnsetFrame(h<vlxSOBJ>(a), VLX_ATTR_MOVE), 0);
    (void)vlxAnimSetActiveTime(0);
    EXPECT_EQ(times(a), std::vector<float>{10});
    EXPECT_EQ(times(b), std::vector<float>{20});
    EXPECT_EQ(rows(), "Scene\n  A\n    Animation\n      Move\n  B\n    Animation\n      Move\n");
    keyAt(c, VLX_ATTR_MOVE, 5);
    EXPECT_EQ(times(c), std::vector<float>{5});
    EXPECT_EQ(times(b), std::vector<float>{});
    EXPECT_EQ(model(), rebuilt());
}

// Keys set in one batch (a physics frame): the refresh at its end names the
// object when the keys were all of one, else it rebuilds.
TEST_F(RuxRefreshTest, AKeyBatchNamesItsObjectWhenThereIsOne) {
    Polyhedron* a = animated(nullptr, "A");
    Polyhedron* b = animated(nullptr, "B");
    Polyhedron* c = animated(nullptr, "C");
    for (Polyhedron* p : {a, b, c}) keyAt(p, VLX_ATTR_MOVE, 10);
    open();
    auto last = [&](void* o) {
        const CRuxItem* t =
            doc()->sceneItem()->child(h<vlxSOBJ>(o), kRuxObject)->folder()->track(VLX_ATTR_MOVE);
        return t->keys.back()->time;
    };
    auto batch = [&](std::vector<Polyhedron*> keyed, float t) {
        (void)svSet(kStateAnimOptions, 8);  // auto-key recording on
        (void)vlxAnimSetActiveTime(t);
        animAutoKeyBatchBegin();
        for (Polyhedron* p : keyed) (void)animAutoKey(p, 3);
        animAutoKeyBatchEnd();
        (void)svSet(kStateAnimOptions, 0);
        (void)vlxAnimSetActiveTime(0);
    };
    ASSERT_GE(vlxSobjShiftFrame(h<vlxSOBJ>(c), VLX_ATTR_MOVE, 10, 15, 1), 0);  // without a word
    batch({a, a}, 20);
    EXPECT_EQ(last(a), 20);
    EXPECT_EQ(last(c), 10);
    batch({a, b}, 30);
    EXPECT_EQ(last(a), 30);
    EXPECT_EQ(last(b), 30);
    EXPECT_EQ(last(c), 15);
}

// Deleting selected keys of an object and of its child, with only animated
// objects shown: both rows go (the parent's update drops the child's item
// before the child's turn comes).
TEST_F(RuxRefreshTest, DeletingTheLastKeysOfAParentAndItsChild) {
    void* g = group(nullptr, "G");
    (void)vlxSobjCreateScript(h<vlxSOBJ>(g));
    Polyhedron* c = animated(g, "C");
    Polyhedron* other = animated(nullptr, "O");
    keyAt(g, VLX_ATTR_MOVE, 10);
    keyAt(c, VLX_ATTR_MOVE, 20);
    keyAt(other, VLX_ATTR_MOVE, 30);
    open({.objDisplay = 1});
    expandAll();
    CRuxItem* gi = doc()->sceneItem()->child(h<vlxSOBJ>(g), kRuxObject);
    ASSERT_NE(gi, nullptr);
    CRuxItem* ci = gi->child(h<vlxSOBJ>(c), kRuxObject);
    ASSERT_NE(ci, nullptr);
    view()->select(gi->folder()->track(VLX_ATTR_MOVE)->keys[0].get());
    view()->select(ci->folder()->track(VLX_ATTR_MOVE)->keys[0].get());
    view()->deleteSelected();
    EXPECT_EQ(rows(), "Scene\n  O\n    Animation\n      Move\n");
    EXPECT_EQ(model(), rebuilt());
}

// Moved from a later group into an earlier one: the row under the group
// that no longer holds it goes (going by the order alone, the rebuild made
// the other one again and again).
TEST_F(RuxRefreshTest, AnObjectMovedIntoAnEarlierGroupIsListedOnce) {
    void* g1 = group(nullptr, "G1");
    void* g2 = group(nullptr, "G2");
    Polyhedron* a = animated(g2, "A");
    keyAt(a, VLX_ATTR_MOVE, 4);
    open({.showTracks = 2});
    EXPECT_EQ(rows(), "Scene\n  G1\n  G2\n    A\n");
    ASSERT_EQ(nodeAttachChild(g1, a), 0);
    ASSERT_EQ(RuxEditorRefresh(nullptr), 1);
    EXPECT_EQ(rows(), "Scene\n  G1\n    A\n  G2\n");
    EXPECT_EQ(tree()->count(), 4u);
}

}  // namespace
