// The object tree view: selecting, renaming, expanding and gluing rows.
#include <cstring>

#include "ruxeditor/ruxapp.h"

namespace {

// The longest name an object keeps, without its terminator.
constexpr size_t kMaxName = 31;

vlxGNODE* gnode(vlxSOBJ* o) {
    return reinterpret_cast<vlxGNODE*>(o);
}

// The row can be picked up, renamed or deleted: an object row other than
// the scene's whose object is still there and selectable.
bool movable(CRuxEditDoc* doc, CRuxItem* item) {
    return item && item->kind == kRuxObject && item != doc->sceneItem() &&
           doc->objectExists(item) && vlxIsSelectable(item->obj);
}

}  // namespace

CRuxItem* CObjTreeView::itemOf(const CTreeCtrl& tree, HTREEITEM row) {
    return row ? reinterpret_cast<CRuxItem*>(tree.GetItemData(row)) : nullptr;
}

void CObjTreeView::selectInCore(vlxSOBJ* o) {
    vlxGNODE* top = vlxGNodeGetRoot(gnode(o));
    vlxSOBJ* cur = vlxGetCurrentSelection();
    vlxGNODE* curTop = cur ? vlxGNodeGetRoot(gnode(cur)) : nullptr;
    if (top && top != gnode(o) && top != curTop) {
        // The core's refresh after this selection must not rebuild.
        ruxFlags().skipNextRebuild = false;
        vlxSelectSobj(reinterpret_cast<vlxSOBJ*>(top), 0, 0);
    }
    ruxFlags().skipNextRebuild = false;
    vlxSelectSobj(o, 0, 0);
}

void CObjTreeView::selectionChanged(HTREEITEM row) {
    CRuxEditDoc* d = doc();
    if (d->selecting) return;
    CRuxItem* item = itemOf(m_tree, row);
    if (!item || item->kind != kRuxObject || item == d->sceneItem()) return;
    // A row whose object went from the scene meanwhile is dropped, never
    // handed to the core.
    if (!d->objectExists(item) || !vlxIsSelectable(item->obj)) return;
    CWaitCursor wait;
    selectInCore(item->obj);
}

void CObjTreeView::rowExpanded(CRuxItem* item) {
    if (item->depth < 2) doc()->updateObjectOf(item, 2);
    doc()->UpdateAllViews(this);
}

bool CObjTreeView::beginLabelEdit(CRuxItem* item) {
    return movable(doc(), item);
}

void CObjTreeView::endLabelEdit(CRuxItem* item, const char* text) {
    if (!text || !*text || !movable(doc(), item)) return;
    const std::string name(text, std::min(std::strlen(text), kMaxName));
    item->name = name;
    m_tree.SetItemText(item->row, name.c_str());
    vlxGNodeSetName(gnode(item->obj), name.c_str());
}

bool CObjTreeView::joinRows(CRuxItem* dragged, CRuxItem* target) {
    CRuxEditDoc* d = doc();
    auto refuse = [] {
        MessageBeep(0);
        return false;
    };
    if (!dragged || !target || dragged == target) return refuse();
    if (dragged->parent == target || target->parent == dragged) return refuse();
    if (!movable(d, dragged) || !d->objectExists(target)) return refuse();
    const bool onScene = target == d->sceneItem();
    if (!onScene && vlxGNodeGetRoot(gnode(dragged->obj)) == vlxGNodeGetRoot(gnode(target->obj)))
        return refuse();
    // The dragged row leaves its parent first: the core's own refreshes
    // during the glue may rebuild the rows.
    vlxSOBJ* moved = dragged->obj;
    vlxSOBJ* onto = target->obj;
    d->deleteItem(dragged);
    bool glued = false;
    if (onScene) {
        selectInCore(moved);
        glued = vlxGroupRemoveCurrobj() != nullptr;
    } else {
        selectInCore(onto);
        glued = vlxGroupAtCurrobj(gnode(moved)) != nullptr;
    }
    ruxFlags().skipNextRebuild = true;
    d->rebuild();
    if (!glued) MessageBeep(0);
    return true;
}
