// The editor's item model, filter and time line.
#include "ruxeditor/ruxdoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "ruxeditor/ruxapp.h"

namespace {

constexpr int kMaxRuler = 32767;
constexpr int kNameLength = 32;

enum ApiType {
    kMaterial = 1,
    kScene = 2,
    kFilter = 3,
    kWind = 4,
    kAxes = 51,
    kCamera = 101,
    kLight = 102,
    kJoint = 103,
    kNail = 104,
    kLattice = 105,
    kGroup = 202,
    kDetailLevels = 203,
    kMetaball = 204,
    kIkGroup = 206,
};

int clampZoom(float z) {
    return std::clamp(int(z), 1, 30);
}

// Calls f for every object below o, depth first.
template <typename F>
void walkBelow(vlxSOBJ* o, F&& f) {
    for (vlxSOBJ* c = vlxSobjGetFirstChild(o); c; c = vlxSobjGetNext(c)) {
        f(c);
        walkBelow(c, f);
    }
}

vlxSOBJ* sceneObj() {
    return reinterpret_cast<vlxSOBJ*>(vlxGetScene());
}

// The first object item of o below the item, depth first in row order.
CRuxItem* objectBelow(const CRuxItem* item, const vlxSOBJ* o) {
    for (const auto& c : item->children) {
        if (c->kind != kRuxObject) continue;
        if (c->obj == o) return c.get();
        if (CRuxItem* found = objectBelow(c.get(), o)) return found;
    }
    return nullptr;
}

}  // namespace

RuxFlags& ruxFlags() {
    static RuxFlags flags;
    return flags;
}

// ---- items

CRuxItem* CRuxItem::child(const vlxSOBJ* o, int kindOf) const {
    for (const auto& c : children)
        if (c->kind == kindOf && c->obj == o) return c.get();
    return nullptr;
}

CRuxItem* CRuxItem::track(int attr) const {
    for (const auto& c : children)
        if (c->kind == kRuxTrack && c->type == attr) return c.get();
    return nullptr;
}

CRuxItem* CRuxItem::folder() const {
    for (const auto& c : children)
        if (c->kind == kRuxFolder) return c.get();
    return nullptr;
}

CRuxItem* CRuxItem::objectItem() {
    CRuxItem* i = this;
    while (i && i->parent && i->kind != kRuxObject) i = i->parent;
    return i && i->parent ? i : nullptr;
}

vlxSOBJ* CRuxItem::keyObject() const {
    return kind == kRuxTrack && parent ? parent->obj : obj;
}

// ---- document

CRuxEditDoc::CRuxEditDoc() {
    CRuxApp* app = ruxApp();
    zoom = float(clampZoom(float(int(app->GetProfileInt("Options", "ZoomStep", 3)))));
    lengthFrames = int(kMaxRuler / zoom);
    computeRulerLength();
    loadFilter();
}

CRuxEditDoc::~CRuxEditDoc() {
    ruxApp()->WriteProfileInt("Options", "ZoomStep", int(zoom));
    // The frame and its views may be gone already (the template ends its
    // frames first): a document that ends tells nobody about its markers.
    onMarkerGone = nullptr;
    onSynced = nullptr;
    deleteModel();
}

CRuxItem* CRuxEditDoc::sceneItem() const {
    return m_root && !m_root->children.empty() ? m_root->children.front().get() : nullptr;
}

void CRuxEditDoc::loadFilter() {
    const CRuxApp* app = ruxApp();
    auto get = [&](LPCSTR key, int def) { return int(app->GetProfileInt("Filter", key, def)); };
    filter.objDisplay = get("ObjDisplay", 0);
    filter.showTracks = get("ShowTracks", 1);
    filter.lights = get("Lights", 0);
    filter.cameras = get("Cameras", 0);
    filter.plugins = get("Plugins", 0);
    filter.axes = get("Axes", 0);
}

void CRuxEditDoc::saveFilter() const {
    const CRuxApp* app = ruxApp();
    app->WriteProfileInt("Filter", "ObjDisplay", filter.objDisplay);
    app->WriteProfileInt("Filter", "ShowTracks", filter.showTracks);
    app->WriteProfileInt("Filter", "Lights", filter.lights);
    app->WriteProfileInt("Filter", "Cameras", filter.cameras);
    app->WriteProfileInt("Filter", "Plugins", filter.plugins);
    app->WriteProfileInt("Filter", "Axes", filter.axes);
}

const char* CRuxEditDoc::defaultName(int apiType) {
    switch (apiType) {
    case 1: return "Material";
    case 2: return "Scene";
    case 3: return "PluginFilter";
    case 4: return "Wind";
    case 5: return "MatRectangle";
    case 51: return "Axes";
    case 101: return "Camera";
    case 102: return "Light";
    case 103: return "Joint";
    case 104: return "Nail";
    case 105: return "Deformation";
    case 106: return "SplinePolygon";
    case 201: return "Polyhedron";
    case 202: return "Group";
    case 203: return "DetailLevels";
    case 204: return "Metaball";
    case 205: return "Deformation";
    case 206: return "IKGroup";
    default: return "NONAME";
    }
}

int CRuxEditDoc::rowImage(const CRuxItem* item) {
    if (item->kind == kRuxFolder) return 5;
    if (item->kind == kRuxTrack) return 11;
    switch (item->type) {
    case kScene: return 0;
    case kLight: return 2;
    case kMaterial: return 3;
    case kGroup:
    case kIkGroup: return 4;
    case kCamera: return 6;
    case kFilter: return 7;
    case kNail: return 12;
    case kJoint: return 13;
    case kMetaball: return 14;
    default: return 1;
    }
}

std::string CRuxEditDoc::objectName(vlxSOBJ* o) const {
    char name[kNameLength] = {};
    if (vlxGNodeGetName(reinterpret_cast<vlxGNODE*>(o), name, kNameLength) > 0 && name[0])
        return name;
    return defaultName(vlxSobjGetType(o));
}

// ---- time line

int CRuxEditDoc::frameToPixel(float frame) const {
    const long x = long(std::floor(frame)) * long(zoom) + kOrigin;
    return int(std::min<long>(x, kMaxRuler));
}

int CRuxEditDoc::pixelToFrame(int x) const {
    return int(std::floor(float(x + hScroll - kOrigin) / zoom + 0.5f));
}

int CRuxEditDoc::snapPixel(int x) const {
    const int z = int(zoom);
    const int d = std::max(0, x - kOrigin) + z / 2;
    return d - d % z + kOrigin;
}

void CRuxEditDoc::computeRulerLength() {
    const long z = long(zoom);
    const long wanted = std::max(long(endFrame) * z, long(lengthFrames) * z);
    rulerLength = int(std::min({long(kMaxRuler), 10000 * z, wanted}));
    lengthFrames = int(rulerLength / z);
}

void CRuxEditDoc::setZoom(float z) {
    zoom = float(clampZoom(z));
    computeRulerLength();
}

void CRuxEditDoc::statusFromItem(const CRuxItem* item) {
    status[0] = int(item->spanStart);
    status[1] = int(item->spanEnd);
}

void CRuxEditDoc::statusFromPoint(int x) {
    status[0] = std::max(0, pixelToFrame(x));
    status[1] = 0;
}

void CRuxEditDoc::syncFromScene() {
    float first = 0, last = 0;
    vlxSobjTreeGetMinMaxTime(sceneObj(), &first, &last);
    vlxAnimSetPlayRanges(first, last);
    startFrame = int(first);
    endFrame = int(last);
    computeRulerLength();
    curFrame = int(vlxAnimGetActiveTime());
    baseRate = vlxAnimGetBaseFramerate();
    if (onSynced) onSynced();
}

void CRuxEditDoc::commitFromRuler() {
    vlxAnimSetActiveTime(float(curFrame));
    vlxAnimSetPlayRanges(float(startFrame), float(endFrame));
    if (onSynced) onSynced();
}

// ---- filter

bool CRuxEditDoc::passesFilter(vlxSOBJ* o) const {
    const bool ownKeys = !vlxSobjEmptyScript(o);
    if (filter.objDisplay == 1 && !ownKeys && vlxSobjTreeEmptyScript(o)) return false;
    const int t = vlxSobjGetType(o);
    if ((t == kLight && !filter.lights) || (t == kCamera && !filter.cameras) ||
        (t == kFilter && !filter.plugins) || (t == kAxes && !filter.axes))
        return false;
    if (t == kMaterial || t == kLattice || t == kDetailLevels)
        return !(filter.showTracks == 2 || (filter.showTracks == 1 && !ownKeys));
    return t == kScene || t == kFilter || t == kWind || t == kAxes || (t >= 101 && t <= 104) ||
           t == 106 || t == 201 || t == kGroup || (t >= 204 && t <= 206);
}

// ---- item model

CRuxItem* CRuxEditDoc::makeItem(CRuxItem* parent, std::string name, int kind, vlxSOBJ* o,
                                int type, bool first) {
    auto item = std::make_unique<CRuxItem>();
    item->name = std::move(name);
    item->kind = kind;
    item->parent = parent;
    item->obj = o;
    item->type = type;
    CRuxItem* raw = item.get();
    if (kind == kRuxObject) ++m_structure;
    if (first)
        parent->children.insert(parent->children.begin(), std::move(item));
    else
        parent->children.push_back(std::move(item));
    ensureRow(raw, first);
    return raw;
}

void CRuxEditDoc::ensureRow(CRuxItem* item, bool first) {
    if (item->row || !tree || !item->parent) return;
    const CRuxItem* p = item->parent;
    const HTREEITEM under = p->parent ? p->row : TVI_ROOT;
    if (p->parent && !under) return;
    item->row = tree->InsertItem(item->name.c_str(), rowImage(item), under,
                                 first ? TVI_FIRST : TVI_LAST, reinterpret_cast<LPARAM>(item));
}

void CRuxEditDoc::dropMarkers(const CRuxItem* item) {
    if (!onMarkerGone) return;
    for (const auto& k : item->keys) onMarkerGone(k.get());
    for (const auto& c : item->children) dropMarkers(c.get());
}

void CRuxEditDoc::deleteItem(CRuxItem* item) {
    if (item->kind == kRuxObject) ++m_structure;
    dropMarkers(item);
    if (tree && item->row) tree->DeleteItem(item->row);
    CRuxItem* p = item->parent;
    if (!p) {
        m_root.reset();
        return;
    }
    auto& list = p->children;
    list.erase(std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == item; }));
}

void CRuxEditDoc::deleteModel() {
    m_displaced = false;
    if (m_root) dropMarkers(m_root.get());
    if (tree && m_root)
        for (const auto& c : m_root->children)
            if (c->row) tree->DeleteItem(c->row);
    m_root.reset();
}

bool CRuxEditDoc::inScene(const vlxSOBJ* o) {
    vlxSOBJ* scene = sceneObj();
    if (o == scene) return true;
    bool found = false;
    std::vector<vlxSOBJ*> todo{scene};
    while (!todo.empty() && !found) {
        vlxSOBJ* at = todo.back();
        todo.pop_back();
        for (vlxSOBJ* c = vlxSobjGetFirstChild(at); c; c = vlxSobjGetNext(c)) {
            if (c == o) {
                found = true;
                break;
            }
            todo.push_back(c);
        }
    }
    return found;
}

bool CRuxEditDoc::existsNow(const vlxSOBJ* o) {
    if (!m_indexed) return inScene(o);
    if (m_index.empty()) {
        vlxSOBJ* scene = sceneObj();
        m_index.insert(scene);
        walkBelow(scene, [&](vlxSOBJ* c) { m_index.insert(c); });
    }
    return m_index.count(o) != 0;
}

bool CRuxEditDoc::objectExists(CRuxItem* item) {
    CRuxItem* o = item ? item->objectItem() : nullptr;
    if (!o) return false;
    if (existsNow(o->obj)) return true;
    deleteItem(o);
    return false;
}

void CRuxEditDoc::updateObjectOf(CRuxItem* item, int budget) {
    CRuxItem* o = item ? item->objectItem() : nullptr;
    if (!o) return;
    CRuxItem* parent = o->parent;
    const unsigned long before = m_structure;
    updateItem(o, budget);
    if (m_structure == before) return;
    // An object item that went for the filter with its last keys may leave
    // rows above it that hold no keys any more either.
    const auto& kids = parent->children;
    if (filter.objDisplay == 1 &&
        std::none_of(kids.begin(), kids.end(), [&](const auto& c) { return c.get() == o; }))
        (void)settleFrom(parent);
    // A row made for an object may meet the one left where it was before.
    reconcile();
}

void CRuxEditDoc::updateItem(CRuxItem* item, int budget) {
    vlxSOBJ* o = item->obj;
    const bool isScene = item == sceneItem();
    if (!isScene && !passesFilter(o)) {
        deleteItem(item);
        return;
    }
    if (!item->row)
        ensureRow(item, false);
    else if (!isScene)
        renameFromObject(item);
    item->depth = budget;
    refreshOne(item);
    updateTracks(item);

    std::vector<vlxSOBJ*> kids;
    for (vlxSOBJ* c = vlxSobjGetFirstChild(o); c; c = vlxSobjGetNext(c)) kids.push_back(c);
    std::vector<CRuxItem*> objs;
    for (const auto& c : item->children)
        if (c->kind == kRuxObject) objs.push_back(c.get());
    if (budget < 1) {
        // The items stand in the order of their objects unless objects
        // moved: each is looked for from the place of the last one, and
        // only when it is not there among all the children (so a group of
        // many objects costs in proportion to its size).
        std::unordered_set<const vlxSOBJ*> isKid;
        size_t at = 0;
        auto kept = [&](const vlxSOBJ* c) {
            for (; at < kids.size(); ++at)
                if (kids[at] == c) return true;
            if (isKid.empty()) isKid.insert(kids.begin(), kids.end());
            return isKid.count(c) != 0;
        };
        for (CRuxItem* c : objs) {
            if (kept(c->obj))
                updateItem(c, 0);
            else
                deleteItem(c);
        }
        return;
    }
    // Each child object's item: the first object item of the object, as
    // child() finds it. The items stand in the order of their objects, so
    // the next item is tried first; the others are mapped only when an
    // object is not met there.
    // An item its own update drops is freed, so the objects are read
    // before any update.
    std::vector<const vlxSOBJ*> objOf;
    objOf.reserve(objs.size());
    for (const CRuxItem* c : objs) objOf.push_back(c->obj);
    std::unordered_map<const vlxSOBJ*, size_t> byObject;
    auto mapItems = [&] {
        for (size_t n = 0; n < objOf.size(); ++n) byObject.emplace(objOf[n], n);
    };
    std::vector<char> met(objs.size(), 0);
    size_t next = 0;
    for (vlxSOBJ* c : kids) {
        CRuxItem* ci = nullptr;
        // Every item before the next one stands for an earlier object, so
        // the next one is the first item of its object.
        while (next < objs.size() && met[next]) ++next;
        if (next < objs.size() && objOf[next] == c) {
            met[next] = 1;
            ci = objs[next++];
        } else {
            if (byObject.empty()) mapItems();
            if (auto found = byObject.find(c); found != byObject.end()) {
                met[found->second] = 1;
                ci = objs[found->second];
            }
        }
        if (!ci) {
            if (!passesFilter(c)) continue;
            ci = makeItem(item, objectName(c), kRuxObject, c, vlxSobjGetType(c), false);
            if (!byObject.empty()) byObject.emplace(c, objs.size());
            objs.push_back(ci);
            objOf.push_back(c);
            met.push_back(1);
        }
        updateItem(ci, budget - 1);
    }
    // Updating a child drops it (the filter) but never another item.
    std::vector<CRuxItem*> stale;
    for (size_t n = 0; n < objs.size(); ++n) {
        if (met[n]) continue;
        CRuxItem* c = objs[n];
        if (existsNow(c->obj)) {
            // Moved elsewhere: the row stays here until a rebuild meets the
            // object in its new place.
            ++m_structure;
            m_displaced = true;
        } else {
            stale.push_back(c);
        }
    }
    for (CRuxItem* c : stale) deleteItem(c);
}

void CRuxEditDoc::renameFromObject(CRuxItem* item) {
    const std::string name = objectName(item->obj);
    if (name == item->name) return;
    item->name = name;
    if (tree && item->row) tree->SetItemText(item->row, name.c_str());
}

void CRuxEditDoc::updateTracks(CRuxItem* item) {
    vlxSOBJ* o = item->obj;
    CRuxItem* folder = item->folder();
    int attr = filter.showTracks == 2 ? 0 : vlxSobjGetFirstAttribute(o);
    if (attr && filter.showTracks == 1 && vlxSobjEmptyScript(o)) attr = 0;
    if (!attr) {
        if (folder) deleteItem(folder);
        return;
    }
    if (!folder) folder = makeItem(item, "Animation", kRuxFolder, o, 0, true);
    refreshOne(folder);
    std::vector<int> met;
    // The track items stand in the order of the attributes: the next one is
    // tried first (every item before it stands for an earlier attribute).
    const auto& rows = folder->children;
    size_t next = 0;
    for (; attr; attr = vlxSobjGetNextAttribute(o, attr)) {
        const bool atNext = next < rows.size() && rows[next]->kind == kRuxTrack &&
                            rows[next]->type == attr;
        CRuxItem* t = atNext ? rows[next].get() : folder->track(attr);
        if (filter.showTracks == 1 && vlxSobjGetNextTime(o, attr, -1) < 0) {
            if (t) deleteItem(t);
            continue;
        }
        if (!t) {
            const char* name = vlxAnimGetTypeName(attr);
            t = makeItem(folder, name ? name : "", kRuxTrack, o, attr, false);
        } else if (atNext) {
            ++next;
        }
        met.push_back(attr);
        refreshOne(t);
    }
    std::vector<CRuxItem*> gone;
    for (const auto& c : folder->children)
        if (std::find(met.begin(), met.end(), c->type) == met.end()) gone.push_back(c.get());
    for (CRuxItem* c : gone) deleteItem(c);
}

void CRuxEditDoc::refreshOne(CRuxItem* item) {
    switch (item->kind) {
    case kRuxObject:
        vlxSobjTreeGetMinMaxTime(item->obj, &item->spanStart, &item->spanEnd);
        break;
    case kRuxFolder:
        vlxSobjGetMinMaxTime(item->obj, &item->spanStart, &item->spanEnd);
        break;
    case kRuxTrack: {
        vlxSOBJ* o = item->keyObject();
        const float first = vlxSobjGetNextTime(o, item->type, -1);
        size_t n = 0;
        for (float t = first; t >= 0; t = vlxSobjGetNextTime(o, item->type, t), ++n) {
            if (n < item->keys.size()) {
                item->keys[n]->time = t;
            } else {
                auto k = std::make_unique<CKeyMarker>();
                k->track = item;
                k->time = t;
                item->keys.push_back(std::move(k));
            }
        }
        // Asked after the walk, which leaves the engine's look-up at the
        // last key, so this costs no second walk over the track.
        const float last = vlxSobjGetPrevTime(o, item->type, 10000);
        item->spanStart = first < 0 ? 0 : first;
        item->spanEnd = last < 0 ? 0 : last;
        if (onMarkerGone)
            for (size_t i = n; i < item->keys.size(); ++i) onMarkerGone(item->keys[i].get());
        item->keys.resize(n);
        break;
    }
    default: break;
    }
}

void CRuxEditDoc::refreshSpans(CRuxItem* item, int flags) {
    if (flags == 7 && item != m_root.get()) {
        CRuxItem* s = sceneItem();
        if (s && item != s && !m_displaced && chainHolds(item)) {
            // An edit made through one row changes the keys below that row
            // only: its own rows and the spans above it are all that can
            // differ from the scene, so the other rows are left alone.
            refreshSpans(item, 3);
            refreshAncestors(item);
            return;
        }
        if (s) {
            for (const auto& c : s->children) refreshSpans(c.get(), 3);
            refreshOne(s);
        }
        return;
    }
    refreshOne(item);
    if ((flags & 2) && item->kind != kRuxTrack)
        for (const auto& c : item->children) refreshSpans(c.get(), flags & ~4);
    if (flags & 4) refreshAncestors(item);
}

void CRuxEditDoc::refreshAncestors(CRuxItem* item) {
    for (CRuxItem* p = item->parent; p && p != m_root.get(); p = p->parent) refreshOne(p);
}

CRuxItem* CRuxEditDoc::findObjectItem(const vlxSOBJ* o) const {
    CRuxItem* s = sceneItem();
    if (!s || !o) return nullptr;
    if (s->obj == o) return s;
    return objectBelow(s, o);
}

bool CRuxEditDoc::settleAbove(CRuxItem* item) {
    return settleFrom(item->parent);
}

bool CRuxEditDoc::settleFrom(CRuxItem* item) {
    CRuxItem* s = sceneItem();
    std::vector<CRuxItem*> chain;
    for (CRuxItem* p = item; p && p != s && p != m_root.get(); p = p->parent)
        chain.push_back(p);
    bool kept = true;
    for (auto p = chain.rbegin(); p != chain.rend(); ++p) {
        if (!passesFilter((*p)->obj)) {
            deleteItem(*p);
            kept = false;
            break;
        }
        renameFromObject(*p);
        refreshOne(*p);
    }
    if (s) refreshOne(s);
    return kept;
}

bool CRuxEditDoc::rowsHold(const std::vector<const vlxSOBJ*>& objects) const {
    const CRuxItem* s = sceneItem();
    if (!s || m_displaced) return false;
    for (const vlxSOBJ* o : objects) {
        const CRuxItem* i = findObjectItem(o);
        if (o == s->obj || (i && !chainHolds(i))) return false;
    }
    return true;
}

void CRuxEditDoc::refreshAbove(const std::vector<const vlxSOBJ*>& objects, bool held) {
    CRuxItem* s = sceneItem();
    if (!s) return;
    if (!held) {
        refreshSpans(s, 7);
        updateItem(s, s->depth);
        return;
    }
    // Another object's item may have gone with an earlier one's ancestor.
    for (const vlxSOBJ* o : objects)
        if (CRuxItem* i = findObjectItem(o)) (void)settleAbove(i);
}

bool CRuxEditDoc::chainHolds(const CRuxItem* item) const {
    const CRuxItem* s = sceneItem();
    if (!s || s->obj != sceneObj()) return false;
    const CRuxItem* i = item ? const_cast<CRuxItem*>(item)->objectItem() : nullptr;
    if (!i) return item == s;
    for (; i != s; i = i->parent) {
        if (!i->parent || i->parent == m_root.get()) return false;
        bool child = false;
        for (vlxSOBJ* c = vlxSobjGetFirstChild(i->parent->obj); c && !child; c = vlxSobjGetNext(c))
            child = c == i->obj;
        if (!child) return false;
    }
    return true;
}

bool CRuxEditDoc::refreshObject(const vlxSOBJ* o) {
    CRuxItem* s = sceneItem();
    if (!s || o == s->obj || m_displaced) return false;
    CRuxItem* item = findObjectItem(o);
    // Every row above it must still stand for its object's parent.
    if (!item || !chainHolds(item)) return false;
    // A rebuild reaches it with the budget of its level.
    int level = 0;
    for (const CRuxItem* i = item; i != s; i = i->parent) ++level;
    syncFromScene();
    status[0] = status[1] = 0;
    const unsigned long before = m_structure;
    updateItem(item, std::max(0, 2 - level));
    if (m_structure != before) return false;
    if (!settleAbove(item)) return false;
    selectCurrent();
    UpdateAllViews(nullptr);
    return true;
}

void CRuxEditDoc::reconcile() {
    // An object met twice sits under its old parent in one of the items:
    // that one goes and its parent is updated again, until none is left.
    // The old parent is the one whose object no longer holds the object;
    // when neither holds it, the earlier item goes.
    auto holds = [](const CRuxItem* parent, const vlxSOBJ* o) {
        for (vlxSOBJ* c = vlxSobjGetFirstChild(parent->obj); c; c = vlxSobjGetNext(c))
            if (c == o) return true;
        return false;
    };
    for (;;) {
        std::unordered_map<const vlxSOBJ*, CRuxItem*> first;
        CRuxItem* stale = nullptr;
        std::function<void(CRuxItem*)> walk = [&](CRuxItem* i) {
            for (const auto& c : i->children) {
                if (stale) return;
                if (c->kind != kRuxObject) continue;
                auto [at, added] = first.emplace(c->obj, c.get());
                if (!added && at->second->parent != c->parent) {
                    // Updating the parent of the one that stands where the
                    // object is would make it again, for ever.
                    stale = holds(at->second->parent, c->obj) ? c.get() : at->second;
                    return;
                }
                walk(c.get());
            }
        };
        walk(sceneItem());
        if (!stale) return;
        CRuxItem* p = stale->parent;
        deleteItem(stale);
        updateItem(p, p->depth);
    }
}

void CRuxEditDoc::selectCurrent() {
    if (!tree) return;
    vlxSOBJ* cur = vlxGetCurrentSelection();
    CRuxItem* found = nullptr;
    std::function<void(CRuxItem*)> walk = [&](CRuxItem* i) {
        for (const auto& c : i->children) {
            if (found) return;
            if (c->kind != kRuxObject) continue;
            if (c->obj == cur) {
                found = c.get();
                return;
            }
            walk(c.get());
        }
    };
    walk(m_root.get());
    if (!found) return;
    selecting = true;
    tree->SelectItem(found->row);
    selecting = false;
}

void CRuxEditDoc::rebuild() {
    RuxFlags& flags = ruxFlags();
    if (!flags.skipNextRebuild) {
        flags.skipNextRebuild = true;
        return;
    }
    syncFromScene();
    status[0] = status[1] = 0;
    vlxSOBJ* scene = sceneObj();
    // The scene's index is made when the rebuild first asks whether an
    // object is still in the scene.
    m_index.clear();
    m_indexed = true;
    if (!m_root) {
        m_root = std::make_unique<CRuxItem>();
        m_root->name = "ROOT";
    }
    if (CRuxItem* s = sceneItem(); s && s->obj != scene) deleteItem(s);
    if (!sceneItem()) makeItem(m_root.get(), "Scene", kRuxObject, scene, kScene, false);
    m_displaced = false;
    updateItem(sceneItem(), 2);
    reconcile();
    m_indexed = false;
    m_index.clear();
    selectCurrent();
    UpdateAllViews(nullptr);
}
