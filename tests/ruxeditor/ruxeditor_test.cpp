// The key-frame editor's exports and item model against the live scene,
// driven the way the core drives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/backend/headless.h"
#include "ruxeditor/ruxcmds.h"
#include "tests/ruxeditor/ruxfixture.h"

namespace {

// The exports, in the order the core calls them in a session: the first
// case runs before the editor was ever opened.
TEST_F(RuxEditorTest, ExportsFollowTheCore) {
    Polyhedron* a = animated(nullptr, "A");
    key(a, 5);
    EXPECT_EQ(ruxApp()->frame(), nullptr);
    EXPECT_EQ(animRuxEditorRefreshAll(), 1);  // only marks a rebuild
    EXPECT_TRUE(ruxFlags().rebuildPending);
    EXPECT_EQ(ruxApp()->frame(), nullptr);
    MSG m{};
    EXPECT_EQ(RUXPreTranslateMessage(&m), 0);  // no frame yet

    ASSERT_EQ(animRuxEditorOpen(), 1);  // through the core's animation panel
    CRuxEditFrame* f = ruxApp()->frame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(IsWindowVisible(f->m_hWnd));
    EXPECT_EQ(GetWindowLongPtr(f->m_hWnd, GWL_STYLE) & kRuxFrameStyle, LONG_PTR(kRuxFrameStyle));
    EXPECT_FALSE(ruxFlags().rebuildPending);
    EXPECT_TRUE(ruxFlags().shown);
    EXPECT_EQ(rows(), "Scene\n  A\n    Animation\n      " +
                          std::string(vlxAnimGetTypeName(VLX_ATTR_MOVE)) + "\n");
    // Open again while shown and nothing pending: the model stays as it is.
    const CRuxItem* model = doc()->root();
    ASSERT_EQ(animRuxEditorOpen(), 1);
    EXPECT_EQ(doc()->root(), model);

    // Another window active: the editor's accelerators stay out.
    HWND other = CreateWindowEx(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50,
                                nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(other);
    EXPECT_EQ(RUXPreTranslateMessage(&m), 0);
    RUXIdle();
    DestroyWindow(other);

    // A scene replacement hides the window and drops the model.
    ASSERT_EQ(animRuxEditorReset(), 1);
    EXPECT_FALSE(IsWindowVisible(f->m_hWnd));
    EXPECT_FALSE(ruxFlags().shown);
    EXPECT_EQ(doc()->root(), nullptr);
    EXPECT_EQ(tree()->count(), 0u);
    // Refresh while hidden marks; the next open builds the scene as it is.
    (void)animated(nullptr, "B");
    EXPECT_EQ(animRuxEditorRefreshAll(), 1);
    EXPECT_EQ(doc()->root(), nullptr);
    ASSERT_EQ(animRuxEditorOpen(), 1);
    EXPECT_EQ(tree()->count(), 5u);  // scene, A with its folder and track, B

    // Closing the window hides it; the placement is kept in the profile.
    SendMessage(f->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(f->m_hWnd));
    EXPECT_FALSE(ruxFlags().shown);
    WINDOWPLACEMENT wp{};
    f->GetWindowPlacement(&wp);
    EXPECT_EQ(int(ruxApp()->GetProfileInt("WinPosSize", "Width", 0)),
              int(wp.rcNormalPosition.right - wp.rcNormalPosition.left));
    // The message loop ends: hidden, the model gone.
    ASSERT_EQ(animRuxEditorClose(), 1);
    EXPECT_EQ(doc()->root(), nullptr);
}

TEST_F(RuxEditorTest, FilterChoosesTheRows) {
    Polyhedron* still = animated(nullptr, "Still");  // a script without keys
    open({.objDisplay = 1});
    EXPECT_EQ(rows(), "Scene\n");  // nothing animated: only the scene row
    // Empty tracks: all of them (the scene's too), none, or no tracks at all.
    struct Case {
        int showTracks;
        const char* rows;
    };
    for (const Case& c :
         {Case{0, "Scene\n  Animation\n    Fog\n    GlobalEnv\n    Background\n    Raytrace\n"
                  "  Still\n    Animation\n      Look\n      Rotate\n      Move\n"
                  "      Scale\n      Invisible\n"},
          Case{1, "Scene\n  Still\n"}, Case{2, "Scene\n  Still\n"}}) {
        open({.showTracks = c.showTracks});
        EXPECT_EQ(rows(), c.rows) << c.showTracks;
    }
    // With keys, "do not show empty tracks" keeps only the keyed one.
    key(still, 12);
    open({.showTracks = 1});
    EXPECT_EQ(rows(), "Scene\n  Still\n    Animation\n      Move\n");
}

TEST_F(RuxEditorTest, TrackMarkersAndSpans) {
    Polyhedron* a = animated(nullptr, "A");
    for (float t : {30.0f, 10.0f, 20.5f}) key(a, t);
    open();
    CRuxItem* obj = doc()->sceneItem()->child(h<vlxSOBJ>(a), kRuxObject);
    ASSERT_TRUE(obj && obj->folder());
    CRuxItem* track = obj->folder()->track(VLX_ATTR_MOVE);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->keys.size(), 3u);
    EXPECT_EQ(track->keys[0]->time, 10.0f);
    EXPECT_EQ(track->keys[1]->time, 20.5f);
    EXPECT_EQ(track->keys[2]->time, 30.0f);
    EXPECT_EQ(track->spanStart, 10.0f);
    EXPECT_EQ(track->spanEnd, 30.0f);
    EXPECT_EQ(obj->spanEnd, 30.0f);
    EXPECT_EQ(doc()->endFrame, 30);  // the scene's key range is the play range
    // A key removed in the core: the refresh drops its marker.
    ASSERT_GE(vlxSobjCutAnim(h<vlxSOBJ>(a), VLX_ATTR_MOVE, 20.5f, 20.5f, nullptr), 0);
    ruxFlags().skipNextRebuild = true;
    doc()->refreshSpans(track, 1);
    ASSERT_EQ(track->keys.size(), 2u);
    EXPECT_EQ(track->keys[1]->time, 30.0f);
}

TEST_F(RuxEditorTest, ErasedAndMovedObjects) {
    void* g1 = group(nullptr, "G1");
    void* g2 = group(nullptr, "G2");
    Polyhedron* a = animated(g1, "A");
    Polyhedron* b = animated(nullptr, "B");
    key(a, 4);
    key(b, 8);
    open({.showTracks = 2});
    EXPECT_EQ(rows(), "Scene\n  B\n  G1\n    A\n  G2\n");
    // Moved from one group to the other: listed once, under the new parent.
    ASSERT_EQ(nodeAttachChild(g2, a), 0);
    ASSERT_EQ(RuxEditorRefresh(nullptr), 1);
    EXPECT_EQ(rows(), "Scene\n  B\n  G1\n  G2\n    A\n");
    // Erased while the editor is open: a check aimed at it fails and drops
    // its row; the next refresh has nothing left of it either.
    CRuxItem* bi = doc()->sceneItem()->child(h<vlxSOBJ>(b), kRuxObject);
    ASSERT_NE(bi, nullptr);
    ASSERT_EQ(nodeAttachChild(nullptr, b), 0);
    ASSERT_EQ(nodeDeleteTree(b), 0);
    EXPECT_FALSE(doc()->objectExists(bi));
    EXPECT_EQ(rows(), "Scene\n  G1\n  G2\n    A\n");
    EXPECT_TRUE(doc()->objectExists(doc()->sceneItem()));
    ASSERT_EQ(RuxEditorRefresh(nullptr), 1);
    EXPECT_EQ(tree()->count(), 4u);
    // Renamed in the core: the refresh renames the row.
    ASSERT_GE(vlxGNodeSetName(h<vlxGNODE>(g1), "Renamed"), 0);
    ASSERT_EQ(RuxEditorRefresh(nullptr), 1);
    EXPECT_EQ(rows(), "Scene\n  Renamed\n  G2\n    A\n");
}

TEST_F(RuxEditorTest, TimeLineGeometry) {
    open();
    CRuxEditDoc* d = doc();
    struct Case {
        float zoom;
        int endFrame, length, frames;
    };
    for (const Case& c : {Case{30, 0, 32767, 1092}, Case{1, 150, 10000, 10000},
                          Case{3, 150, 30000, 10000}}) {
        d->endFrame = c.endFrame;
        d->lengthFrames = 32767;
        d->setZoom(c.zoom);
        EXPECT_EQ(d->rulerLength, c.length) << c.zoom;
        EXPECT_EQ(d->lengthFrames, c.frames) << c.zoom;
    }
    d->setZoom(40);
    EXPECT_EQ(d->zoom, 30);
    d->setZoom(0);
    EXPECT_EQ(d->zoom, 1);
    d->setZoom(4);
    d->hScroll = 0;
    EXPECT_EQ(d->frameToPixel(2.9f), 16);
    EXPECT_EQ(d->frameToPixel(10000), 32767);  // capped
    EXPECT_EQ(d->pixelToFrame(8), 0);
    EXPECT_EQ(d->pixelToFrame(13), 1);  // 5 / 4 + 0.5
    EXPECT_EQ(d->pixelToFrame(10), 1);
    EXPECT_EQ(d->snapPixel(3), 8);  // left of the time line
    EXPECT_EQ(d->snapPixel(17), 16);
    EXPECT_EQ(d->snapPixel(18), 20);
    d->hScroll = 40;
    EXPECT_EQ(d->pixelToFrame(8), 10);
    d->statusFromPoint(-100);
    EXPECT_EQ(d->status[0], 0);
}

TEST_F(RuxEditorTest, FrameBoxAndTimeCommands) {
    Polyhedron* a = animated(nullptr, "A");
    for (float t : {4.0f, 12.0f, 40.0f}) key(a, t);
    open();
    CRuxEditFrame* f = ruxApp()->frame();
    // The frame box: relative moves from the current frame, clamped at 0.
    struct Typed {
        const char* text;
        int frame;
    };
    (void)vlxAnimSetActiveTime(10);
    doc()->curFrame = 10;
    for (const Typed& c : {Typed{"+5", 15}, Typed{"-20", 0}, Typed{"33", 33}, Typed{"-4", 29}}) {
        f->frameBoxEnter(c.text);
        EXPECT_EQ(vlxAnimGetActiveTime(), float(c.frame)) << c.text;
        EXPECT_EQ(doc()->curFrame, c.frame) << c.text;
    }
    // Nothing selected: the box, no move.
    headlessClearMessageBoxes();
    tree()->SelectItem(0);
    f->timeCommand(kCmdNextKey);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "No object selected!");
    // Key to key on the object's row; before frame 1 "previous" wraps to
    // the last key.
    CRuxItem* row = doc()->sceneItem()->child(h<vlxSOBJ>(a), kRuxObject);
    ASSERT_NE(row, nullptr);
    tree()->SelectItem(row->row);
    struct Step {
        UINT id;
        int frame;
    };
    f->setFrameText("0");
    for (const Step& c : {Step{kCmdPrevKey, 40}, Step{kCmdPrevKey, 12}, Step{kCmdNextKey, 40},
                          Step{kCmdReturnToStart, 4}, Step{kCmdNextFrame, 5},
                          Step{kCmdPrevFrame, 4}, Step{kCmdAdvanceToEnd, 40}}) {
        f->timeCommand(c.id);
        EXPECT_EQ(f->m_frameText, std::to_string(c.frame)) << c.id;
        EXPECT_EQ(vlxAnimGetActiveTime(), float(c.frame)) << c.id;
    }
    // Recording at the box's frame adds a key there.
    f->setFrameText("20");
    (void)vlxAnimSetActiveTime(20);
    f->timeCommand(kCmdRecordKey);
    EXPECT_EQ(vlxSobjGetNextTime(h<vlxSOBJ>(a), VLX_ATTR_MOVE, 12.5f), 20.0f);
    // The zoom stops at 30 and at 1.
    doc()->setZoom(30);
    f->zoomCommand(kCmdIncreaseRuler);
    EXPECT_EQ(doc()->zoom, 30);
    doc()->setZoom(1);
    f->zoomCommand(kCmdDecreaseRuler);
    EXPECT_EQ(doc()->zoom, 1);
    f->zoomCommand(kCmdIncreaseRuler);
    EXPECT_EQ(doc()->zoom, 2);
}

TEST_F(RuxEditorTest, KeyAndSpanDrags) {
    Polyhedron* a = animated(nullptr, "A");
    Polyhedron* b = animated(nullptr, "B");
    for (float t : {2.0f, 5.0f}) key(a, t);
    key(b, 9995);
    open();
    CRuxEditDoc* d = doc();
    CTrackView* view = ruxApp()->frame()->m_trackView.get();
    auto track = [&](Polyhedron* p) {
        return d->sceneItem()->child(h<vlxSOBJ>(p), kRuxObject)->folder()->track(VLX_ATTR_MOVE);
    };
    auto xOf = [&](float frame) { return int(frame * d->zoom) + CRuxEditDoc::kOrigin - d->hScroll; };
    CKeyMarker* k2 = track(a)->keys[0].get();
    CKeyMarker* k5 = track(a)->keys[1].get();
    CKeyMarker* kb = track(b)->keys[0].get();
    // Click, Ctrl-click to add, Ctrl-click again to take away (no drag).
    EXPECT_TRUE(view->keyButtonDown(k5, false));
    EXPECT_TRUE(view->keyButtonDown(k2, true));
    EXPECT_TRUE(view->keyButtonDown(kb, true));
    EXPECT_FALSE(view->keyButtonDown(kb, true));
    EXPECT_FALSE(view->isSelected(kb));
    EXPECT_TRUE(view->keyButtonDown(kb, true));
    ASSERT_EQ(view->selection().size(), 3u);
    // Dragged far left: the whole selection stops when the earliest key
    // reaches frame 0.
    view->keyDragStep(k5, xOf(-40), true);
    view->keyDragEnd(k5);
    EXPECT_EQ(moveKeys(a), (std::vector<float>{0, 3}));
    EXPECT_EQ(moveKeys(b), (std::vector<float>{9993}));
    // Far right: the latest key stops at 10000.
    view->keyDragStep(k5, xOf(10500), true);
    EXPECT_EQ(moveKeys(a), (std::vector<float>{7, 10}));
    EXPECT_EQ(moveKeys(b), (std::vector<float>{10000}));
    // A span dragged left stops when its start reaches 0.
    view->clearSelection();
    CRuxItem* row = d->sceneItem()->child(h<vlxSOBJ>(a), kRuxObject);
    view->spanDragStep(row, kHitSpan, xOf(20), xOf(-30));
    view->spanDragEnd(row);
    EXPECT_EQ(moveKeys(a), (std::vector<float>{0, 3}));
    EXPECT_EQ(row->spanStart, 0);
    EXPECT_EQ(row->spanEnd, 3);
}

TEST_F(RuxEditorTest, CutCopyPasteAndDeleteKeys) {
    Polyhedron* a = animated(nullptr, "A");
    Polyhedron* b = animated(nullptr, "B");
    for (float t : {10.0f, 20.0f, 30.0f}) key(a, t);
    key(b, 1);
    open();
    CRuxEditDoc* d = doc();
    CTrackView* view = ruxApp()->frame()->m_trackView.get();
    CRuxItem* ta = d->sceneItem()->child(h<vlxSOBJ>(a), kRuxObject)->folder()->track(VLX_ATTR_MOVE);
    CRuxItem* rb = d->sceneItem()->child(h<vlxSOBJ>(b), kRuxObject);
    EXPECT_TRUE(view->clipboardEmpty());
    view->select(ta->keys[0].get());
    view->select(ta->keys[1].get());
    view->copySelected(false);
    EXPECT_FALSE(view->clipboardEmpty());
    view->paste(rb, 50);
    EXPECT_TRUE(view->selection().empty());
    EXPECT_EQ(moveKeys(b), (std::vector<float>{1, 50, 60}));
    // The holder stays: the same keys again.
    view->paste(rb, 70);
    EXPECT_EQ(moveKeys(b), (std::vector<float>{1, 50, 60, 70, 80}));
    // Deleting the selected keys.
    view->select(ta->keys[2].get());
    view->deleteSelected();
    EXPECT_EQ(moveKeys(a), (std::vector<float>{10, 20}));
    EXPECT_TRUE(view->selection().empty());
    // A paste aimed at an object erased meanwhile does nothing.
    ASSERT_EQ(nodeAttachChild(nullptr, b), 0);
    ASSERT_EQ(nodeDeleteTree(b), 0);
    view->paste(rb, 5);
    EXPECT_EQ(d->sceneItem()->child(h<vlxSOBJ>(b), kRuxObject), nullptr);
    // A refresh that drops a track drops its selected markers too.
    CRuxItem* ta2 = d->sceneItem()->child(h<vlxSOBJ>(a), kRuxObject)->folder()->track(VLX_ATTR_MOVE);
    view->select(ta2->keys[0].get());
    ASSERT_GE(vlxSobjCutAnim(h<vlxSOBJ>(a), VLX_ATTR_MOVE, 0, 100, nullptr), 0);
    ASSERT_EQ(RuxEditorRefresh(nullptr), 1);
    EXPECT_TRUE(view->selection().empty());
}

TEST_F(RuxEditorTest, TreeRenamesAndDrops) {
    void* g = group(nullptr, "G");
    Polyhedron* child = animated(g, "C");
    Polyhedron* other = animated(nullptr, "O");
    key(child, 3);
    key(other, 6);
    open();
    CRuxEditDoc* d = doc();
    CObjTreeView* view = ruxApp()->frame()->m_treeView.get();
    CRuxItem* gi = d->sceneItem()->child(h<vlxSOBJ>(g), kRuxObject);
    ASSERT_NE(gi, nullptr);
    CRuxItem* ci = gi->child(h<vlxSOBJ>(child), kRuxObject);
    CRuxItem* oi = d->sceneItem()->child(h<vlxSOBJ>(other), kRuxObject);
    ASSERT_TRUE(ci && oi && ci->folder());
    // Only object rows other than the scene's are renamed.
    EXPECT_FALSE(view->beginLabelEdit(ci->folder()->track(VLX_ATTR_MOVE)));
    EXPECT_FALSE(view->beginLabelEdit(ci->folder()));
    EXPECT_FALSE(view->beginLabelEdit(d->sceneItem()));
    EXPECT_TRUE(view->beginLabelEdit(oi));
    // A label longer than a name is cut to the name's length.
    view->endLabelEdit(oi, "A label of far more than thirty-one letters");
    EXPECT_EQ(tree()->GetItemText(oi->row), "A label of far more than thirty");
    // Refused drops: onto itself, onto its own child, within one object,
    // the scene row picked up.
    EXPECT_FALSE(view->joinRows(gi, gi));
    EXPECT_FALSE(view->joinRows(gi, ci));
    EXPECT_FALSE(view->joinRows(ci, gi));
    EXPECT_FALSE(view->joinRows(d->sceneItem(), oi));
    EXPECT_FALSE(view->joinRows(oi, nullptr));
    // The drop onto the scene row is the ungroup of the object.
    EXPECT_TRUE(view->joinRows(ci, d->sceneItem()));
    EXPECT_EQ(vlxGNodeGetParent(h<vlxGNODE>(child)), h<vlxSOBJ>(scene));
    EXPECT_NE(d->sceneItem()->child(h<vlxSOBJ>(child), kRuxObject), nullptr);
}

TEST_F(RuxEditorTest, RulerMarkers) {
    Polyhedron* a = animated(nullptr, "A");
    for (float t : {10.0f, 60.0f}) key(a, t);
    open();
    CRuxEditDoc* d = doc();
    CRulerBar* ruler = ruxApp()->frame()->m_ruler.get();
    d->setZoom(3);
    d->hScroll = 0;
    ruler->layout();
    EXPECT_EQ(d->startFrame, 10);
    EXPECT_EQ(d->endFrame, 60);
    auto xOf = [&](int frame) { return frame * 3 + CRuxEditDoc::kOrigin; };
    // Shift after the end marker and Ctrl before the start marker move
    // nothing; a plain click moves the current frame and the active time.
    ruler->clickAt(xOf(80), false, true);
    EXPECT_EQ(d->startFrame, 10);
    ruler->clickAt(xOf(5), true, false);
    EXPECT_EQ(d->endFrame, 60);
    ruler->clickAt(xOf(20), false, true);
    EXPECT_EQ(d->startFrame, 20);
    ruler->clickAt(xOf(42), false, false);
    EXPECT_EQ(vlxAnimGetActiveTime(), 42);
    float lo = 0, hi = 0;
    vlxAnimGetPlayRanges(&lo, &hi);
    EXPECT_EQ(lo, 20);
    EXPECT_EQ(hi, 60);
    // Dragging the current frame scrubs; past the right end it stops at the
    // ruler's length.
    ruler->dragTo(CRulerBar::kCurrent, xOf(50));
    EXPECT_EQ(vlxAnimGetActiveTime(), 50);
    ruler->dragTo(CRulerBar::kCurrent, 40000);
    EXPECT_EQ(ruler->m_sprites[CRulerBar::kCurrent].x, d->rulerLength);
    // Label steps by zoom.
    struct Step {
        int zoom, step;
    };
    for (const Step& c : {Step{1, 40}, Step{3, 20}, Step{4, 10}, Step{14, 6}, Step{15, 2},
                          Step{30, 1}})
        EXPECT_EQ(CRulerBar::labelStep(c.zoom), c.step) << c.zoom;
}

TEST_F(RuxEditorTest, PlacementFromTheProfileIsBounded) {
    open();
    CRuxEditFrame* f = ruxApp()->frame();
    const CRuxApp* app = ruxApp();
    struct Case {
        int x, y, w, h;
        int wantX, wantY, wantW, wantH;
    };
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    for (const Case& c : {Case{5000, 5000, 300, 200, 0, 0, 300, 200},
                          Case{40, 50, 0, -5, 40, 50, 530, 240},
                          Case{-3, 10, 99999, 99999, 0, 10, sw, sh}}) {
        app->WriteProfileInt("WinPosSize", "HorizPos", c.x);
        app->WriteProfileInt("WinPosSize", "VertPos", c.y);
        app->WriteProfileInt("WinPosSize", "Width", c.w);
        app->WriteProfileInt("WinPosSize", "Height", c.h);
        CREATESTRUCT cs{};
        ASSERT_TRUE(f->PreCreateWindow(cs));
        EXPECT_EQ(cs.x, c.wantX) << c.x;
        EXPECT_EQ(cs.y, c.wantY) << c.x;
        EXPECT_EQ(cs.cx, c.wantW) << c.x;
        EXPECT_EQ(cs.cy, c.wantH) << c.x;
    }
}

TEST_F(RuxEditorTest, HitTestAndRubberBand) {
    Polyhedron* a = animated(nullptr, "A");
    Polyhedron* b = animated(nullptr, "B");
    Polyhedron* c = animated(nullptr, "C");
    key(a, 10);
    key(b, 12);
    key(c, 11);
    key(c, 40);
    open();
    CRuxEditDoc* d = doc();
    d->setZoom(3);
    d->hScroll = 0;
    CTrackView* view = ruxApp()->frame()->m_trackView.get();
    for (int level = 0; level < 3; ++level)
        for (HTREEITEM r : tree()->visibleItems()) tree()->Expand(r, TRUE);
    // Rows: the scene, then each object with its folder and track; row n's
    // centre is at n * 16 + 8.
    const std::vector<HTREEITEM> rows = tree()->visibleItems();
    ASSERT_EQ(rows.size(), 10u);
    auto rowOf = [&](const CRuxItem* item) {
        for (size_t n = 0; n < rows.size(); ++n)
            if (CObjTreeView::itemOf(*tree(), rows[n]) == item) return int(n);
        return -1;
    };
    auto xOf = [&](float f) { return d->frameToPixel(f); };
    CRuxItem* ci = d->sceneItem()->child(h<vlxSOBJ>(c), kRuxObject);
    CRuxItem* ct = ci->folder()->track(VLX_ATTR_MOVE);
    const int yc = rowOf(ci) * 16 + 8, yt = rowOf(ct) * 16 + 8;
    struct Case {
        int x, y;
        RuxHit kind;
    };
    for (const Case& k : {Case{xOf(11), yc, kHitStart}, Case{xOf(40) + 4, yc, kHitEnd},
                          Case{xOf(25), yc, kHitSpan}, Case{xOf(60), yc, kHitNone},
                          Case{xOf(11) - 4, yt + 5, kHitKey}, Case{xOf(25), yt, kHitRow},
                          Case{xOf(11), 1000, kHitNone}})
        EXPECT_EQ(view->hitTest(k.x, k.y).kind, k.kind) << k.x << " " << k.y;
    EXPECT_EQ(view->hitTest(xOf(40), yt).key, ct->keys[1].get());
    // A band from A's track down to C's track takes the keys of every row
    // between, B's included, and not C's key at 40.
    CRuxItem* at = d->sceneItem()->child(h<vlxSOBJ>(a), kRuxObject)->folder()->track(VLX_ATTR_MOVE);
    ASSERT_LT(rowOf(at) + 3, rowOf(ct));
    view->bandSelect(RECT{xOf(9), rowOf(at) * 16 + 6, xOf(13), yt + 2});
    EXPECT_EQ(view->selection().size(), 3u);
    EXPECT_FALSE(view->isSelected(ct->keys[1].get()));
}

}  // namespace

namespace {
// The program ends with the editor open: the library's exit deletes the
// documents after their frames, and a document's model no longer reaches
// into the tree that went with them.
TEST_F(RuxEditorTest, EndingTheProgramWithTheEditorOpen) {
    Polyhedron* a = animated(nullptr, "A");
    key(a, 10);
    open();
    ASSERT_NE(doc()->sceneItem(), nullptr);
    EXPECT_EXIT(
        {
            (void)ruxApp()->ExitInstance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
}  // namespace
