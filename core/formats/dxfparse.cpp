// DXF reader: the tolerant line-pair reader of the sections, tables,
// blocks and entities. It looks for the group codes and keywords it knows,
// passes over everything else, and stops quietly at the end of the file or
// at a read error so that whatever came before is still built. A number
// that does not parse stops the reading the same way and leaves its line
// number in the drawing.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/formats/dxf.h"

namespace {
// The working size of a line buffer. dxfReadLine fills at most kLineSize - 1 characters and a
// terminating zero, and dxfClassifyLine cuts longer text to the same length.
constexpr int32_t kLineSize = 256;
constexpr int32_t kValueSize = 255;

// The position of an entry is the token value that dxfClassifyLine returns, so "10" is token 10,
// "20" is token 17 and "HEADER" is token 58. New group codes have to go into the numeric run at
// the front, because group() tells codes from keywords by position alone.
const char* const kTokens[] = {
    "0",        "1",        "2",       "3",        "4",       "5",       "6",       "7",
    "8",        "9",        "10",      "11",       "12",      "13",      "14",      "15",
    "16",       "20",       "21",      "22",       "23",      "24",      "25",      "26",
    "30",       "31",       "32",      "33",       "34",      "35",      "36",      "38",
    "39",       "40",       "41",      "42",       "43",      "44",      "45",      "49",
    "50",       "51",       "52",      "53",       "62",      "66",      "67",      "68",
    "69",       "70",       "71",      "72",       "73",      "74",      "75",      "210",
    "220",      "230",      "HEADER",  "TABLES",   "TABLE",   "ENDTAB",  "BLOCKS",  "BLOCK",
    "ENDBLK",   "ENTITIES", "SECTION", "ENDSEC",   "SEQEND",  "EOF",     "EOFILE",  "LAYER",
    "LTYPE",    "STYLE",    "VIEW",    "ARC",      "ATTDEF",  "ATTRIB",  "CIRCLE",  "DIMENSION",
    "INSERT",   "LINE",     "POINT",   "POLYLINE", "SHAPE",   "SOLID",   "TEXT",    "TRACE",
    "VERTEX",   "VIEWPORT", "3DFACE",  "3DLINE",   "$EXTMIN", "$EXTMAX", "$LIMMIN", "$LIMMAX",
    "$LTSCALE", "$MENU"};
constexpr int32_t kTokenCount = int32_t(sizeof kTokens / sizeof kTokens[0]);
static_assert(kTokenCount == 98);
constexpr int32_t kGroupTokens = 58;  // the first 58 entries are group codes

// The next line without its final line feed, in line (kLineSize bytes):
// "DOSEOF" when the stream is at its end, "DOSERROR" when it cannot be
// read.
const char* dxfNextLine(FILE* stream, char* line) {
    // End and error travel onward as text, which dxfClassifyLine compares before anything else.
    // The spelling must match in both places.
    if (!dxfReadLine(line, kLineSize, stream)) {
        std::strcpy(line, std::feof(stream) ? "DOSEOF" : "DOSERROR");
        return line;
    }
    const size_t n = std::strlen(line);
    // One character is enough to strip, since dxfReadLine turns CR, LF and CR LF into a single
    // line feed.
    if (n && line[n - 1] == '\n') line[n - 1] = 0;
    return line;
}

// The next line (at most 254 characters) as a name value, kept once in
// the drawing's pool; null when it cannot be read. Trailing blanks stay
// part of the name.
const std::string* dxfReadValueName(FILE* stream, DxfDrawing* d) {
    char value[kValueSize];
    if (!dxfReadLine(value, kValueSize, stream)) return nullptr;
    size_t n = std::strlen(value);
    if (n && value[n - 1] == '\n') value[--n] = 0;
    // The result points at the element in the pool, whether it was just added or was there before,
    // so the pool has to outlive the layers, blocks and entities that hold such pointers.
    return &*d->pool.emplace(value, n).first;
}

// A cursor over the stream. tok_ is the class of the line read last, and the methods hand over to
// each other by position: some expect a group code to be the next line, others an entity name.
// Callers therefore have to consume exactly one value for each group code they accept, or codes
// and values change places.
class Reader {
  public:
    Reader(FILE* f, DxfDrawing* d) : f_(f), d_(d) {}
    void run();

  private:
    FILE* f_;
    DxfDrawing* d_;
    char line_[kLineSize] = {};
    DxfToken tok_ = kDxfUnknown;
    int32_t lineNo_ = 0;
    // Once set it stays set. Loops test it after each read, and next() then returns the same final
    // token without touching the stream.
    bool ended_ = false;

    // The next line and its class; sets ended_ at the end or on an error.
    DxfToken next();
    bool is(const char* text) const { return tok_ >= 0 && std::strcmp(kTokens[tok_], text) == 0; }
    // The group code of the current line, -1 when it is none.
    int32_t group() const {
        // Converts the table entry and not the line itself, so token 17 gives 20. Keywords and
        // unknown lines give -1, which the record loops treat as a group to pass over.
        return tok_ >= 0 && tok_ < kGroupTokens ? std::atoi(kTokens[tok_]) : -1;
    }
    const std::string* valueName();
    float valueFloat();
    int32_t valueInt();
    void skipValue() { (void)next(); }
    void header();
    void tables();
    void layerTable();
    void skipTable();
    void blocks();
    void entities(int32_t owner, bool expectName);
    bool pairsToGroup0();
    bool record(DxfEntity* e);
    void append(int32_t owner, DxfEntity&& e);
    void addDefaultLayer();
    // The visibility is settled only when the layer record closes, because the colour and the
    // flags may come in either order. A negative colour or flag bit 1 hides the layer; the colour
    // keeps its sign. Null is accepted for the stretch before the first record.
    void finishLayer(DxfLayer* l) const {
        if (l && (l->colour < 0 || (l->flags & 1))) l->visible = false;
    }
};

DxfToken Reader::next() {
    if (ended_) return tok_;
    ++lineNo_;
    tok_ = dxfClassifyLine(dxfNextLine(f_, line_));
    if (tok_ == kDxfEndOfFile || tok_ == kDxfReadError) ended_ = true;
    return tok_;
}

// Reads past the classifier, so a layer or block named "0" or "ENDSEC" is kept as a name and never
// acts as a keyword. Setting tok_ to unknown afterwards keeps a later is() from matching the group
// code that came before the name.
const std::string* Reader::valueName() {
    ++lineNo_;
    const std::string* name = dxfReadValueName(f_, d_);
    if (!name) {
        ended_ = true;
        tok_ = std::feof(f_) ? kDxfEndOfFile : kDxfReadError;
        return nullptr;
    }
    tok_ = kDxfUnknown;
    return name;
}

// Takes the longest numeric start of the line and ignores what follows it. If there is none, the
// first such line number is kept in the drawing, ended_ is set and 0 is returned, so a caller that
// must not store that 0 has to check ended_.
float Reader::valueFloat() {
    (void)next();
    if (ended_) return 0;
    char* end = nullptr;
    float v = std::strtof(line_, &end);
    if (end == line_) {
        if (!d_->badNumberLine) d_->badNumberLine = lineNo_;
        ended_ = true;
        tok_ = kDxfReadError;
        return 0;
    }
    return v;
}

int32_t Reader::valueInt() {
    (void)next();
    if (ended_) return 0;
    char* end = nullptr;
    long v = std::strtol(line_, &end, 10);
    if (end == line_) {
        if (!d_->badNumberLine) d_->badNumberLine = lineNo_;
        ended_ = true;
        tok_ = kDxfReadError;
        return 0;
    }
    // Where long is wider than 32 bits this clamps instead of wrapping: 3000000000 becomes
    // 2147483647.
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// Entered just after the section name, so the next line is a group code. Reading strictly in pairs
// keeps a value of "0" from being taken for a group 0.
void Reader::header() {
    while (!ended_) {
        // The answer has to be saved here, because reading the value overwrites tok_.
        bool zero = next() >= 0 && is("0");
        (void)next();
        if (zero && is("ENDSEC")) return;
    }
}

// Passes over a table from just after its name to the pair 0/ENDTAB, so its records never reach
// the loop in tables().
void Reader::skipTable() {
    while (!ended_) {
        bool zero = next() >= 0 && is("0");
        (void)next();
        if (zero && is("ENDTAB")) return;
    }
}

// Collects layer records up to ENDTAB. Groups ahead of the first record, such as the entry count
// under 70, are read with current still null and so are dropped.
void Reader::layerTable() {
    DxfLayer* current = nullptr;
    while (!ended_) {
        (void)next();
        if (ended_) break;
        if (is("0")) {
            // A group 0 closes the record before it. The old pointer is cleared here and a new one
            // taken after emplace_back, so current is never used across a growth of the list.
            finishLayer(current);
            current = nullptr;
            (void)next();
            if (ended_ || is("ENDTAB")) return;
            d_->layers.emplace_back();
            current = &d_->layers.back();
            continue;
        }
        int32_t g = group();
        if (g == 2) {
            const std::string* name = valueName();
            if (current && name) current->name = name;
        } else if (g == 62) {
            int32_t c = valueInt();
            // A failed read returns 0, and this test keeps that 0 from replacing the colour the
            // layer already has.
            if (current && !ended_) current->colour = c;
        } else if (g == 6) {
            (void)valueName();
        } else if (g == 70) {
            int32_t fl = valueInt();
            if (current && !ended_) current->flags = fl;
        }
    }
    // Reached when the input ends inside a record, so that the last layer also gets its
    // visibility.
    finishLayer(current);
}

// Walks the pairs of the section until 0/ENDSEC. A table is entered only through the sequence 0,
// TABLE, 2, name, and only LAYER is stored.
void Reader::tables() {
    while (!ended_) {
        (void)next();
        if (ended_) return;
        if (!is("0")) {
            skipValue();
            continue;
        }
        (void)next();
        if (is("ENDSEC")) return;
        if (!is("TABLE")) continue;
        (void)next();
        if (!is("2")) continue;
        (void)next();
        if (is("LAYER")) {
            layerTable();
        } else {
            skipTable();
        }
    }
}

// Each 0/BLOCK pair opens a new block. Its header groups are read up to the next group 0, and from
// there entities() fills the block until ENDBLK. The groups that belong to ENDBLK are then passed
// over by the outer loop as ordinary pairs.
void Reader::blocks() {
    while (!ended_) {
        bool zero = next() >= 0 && is("0");
        if (ended_) return;
        if (!zero) {
            skipValue();
            continue;
        }
        (void)next();
        if (is("ENDSEC")) return;
        if (!is("BLOCK")) continue;
        d_->blocks.emplace_back();
        // The index also serves as the owner number that entities() and append() use to find the
        // block again.
        const int32_t index = int32_t(d_->blocks.size() - 1);
        while (!ended_) {
            (void)next();
            if (ended_) return;
            DxfBlock& b = d_->blocks[size_t(index)];
            switch (group()) {
                case 0:
                    // The group 0 is already consumed, so the next line is an entity name; true
                    // tells entities() not to look for another group 0.
                    entities(index, true);
                    goto nextBlock;
                case 2:
                    b.name = valueName();
                    break;
                case 8:
                    // Resolved to an index at once, so it finds only layers read so far; a name
                    // not among them gives -1.
                    b.layer = dxfFindLayer(d_, valueName());
                    break;
                case 10:
                    b.base[0] = valueFloat();
                    break;
                case 20:
                    b.base[1] = valueFloat();
                    break;
                case 30:
                    b.base[2] = valueFloat();
                    break;
                case 38:
                    b.elevation = valueFloat();
                    break;
                default:
                    skipValue();
            }
        }
    nextBlock:;
    }
}

// Pairs up to a group 0; true when one was met (the entity name follows).
bool Reader::pairsToGroup0() {
    while (!ended_) {
        (void)next();
        if (ended_) return false;
        if (is("0")) return true;
        // The value is consumed unseen, so in the pair 62/0 the second line does not count as a
        // group 0.
        skipValue();
    }
    return false;
}

// The entity is moved from and must not be used afterwards. A negative owner means the drawing's
// own list; otherwise it is an index into blocks.
void Reader::append(int32_t owner, DxfEntity&& e) {
    e.owner = owner;
    if (owner >= 0) {
        d_->blocks[size_t(owner)].entities.push_back(std::move(e));
    } else {
        d_->entities.push_back(std::move(e));
    }
}

// Reads the groups of one record up to its closing group 0; false when the
// file ended first.
bool Reader::record(DxfEntity* e) {
    // A 3DLINE takes none of the shared groups. Its layer, colour and extrusion lines fall through
    // to its own case, which skips them.
    const bool common = e->kind != DxfKind::Line3d;
    bool fourth = false;
    while (!ended_) {
        (void)next();
        if (ended_) return false;
        const int32_t g = group();
        if (g == 0) break;
        if (common) {
            bool taken = true;
            switch (g) {
                case 8:
                    e->layer = valueName();
                    break;
                case 62:
                    e->colour = int16_t(valueInt());
                    break;
                case 38:
                    e->elevation = valueFloat();
                    break;
                case 39:
                    e->thickness = valueFloat();
                    break;
                case 210:
                case 220:
                case 230:
                    // Maps 210, 220 and 230 to the elements 0, 1 and 2.
                    e->extrusion[(g - 210) / 10] = valueFloat();
                    break;
                case 5:
                case 6:
                case 67:
                    skipValue();
                    break;
                default:
                    taken = false;
            }
            if (taken) continue;
        }
        // Point groups: 10..13 x, 20..23 y, 30..33 z.
        const bool point = (g >= 10 && g <= 13) || (g >= 20 && g <= 23) || (g >= 30 && g <= 33);
        // The last digit picks the point and the tens digit the coordinate: 21 gives slot 1, axis
        // 1, the y of the second point. For other codes, -1 included, these are meaningless, so
        // point has to be tested before they index p.
        const int32_t slot = g % 10, axis = g / 10 - 1;
        switch (e->kind) {
            case DxfKind::Arc:
            case DxfKind::Circle:
                if (point && slot == 0) {
                    e->p[0][axis] = valueFloat();
                } else if (g == 40) {
                    e->radius = valueFloat();
                } else if (g == 50 && e->kind == DxfKind::Arc) {
                    e->startAngle = valueFloat();
                } else if (g == 51 && e->kind == DxfKind::Arc) {
                    e->endAngle = valueFloat();
                } else {
                    skipValue();
                }
                break;
            case DxfKind::Line:
            case DxfKind::Line3d:
            case DxfKind::Point:
                if (point && (slot == 0 || (slot == 1 && e->kind != DxfKind::Point))) {
                    e->p[slot][axis] = valueFloat();
                } else {
                    skipValue();
                }
                break;
            case DxfKind::Solid:
            case DxfKind::Face3d:
                if (point) {
                    e->p[slot][axis] = valueFloat();
                    // Any one coordinate of the fourth point is enough to mark it as present.
                    if (slot == 3) fourth = true;
                } else {
                    skipValue();
                }
                break;
            case DxfKind::Polyline:
                if (g == 66) {
                    e->follow = valueInt();
                } else if (g == 70) {
                    e->flags = valueInt();
                } else if (g == 71) {
                    e->m = valueInt();
                } else if (g == 72) {
                    e->n = valueInt();
                } else if (g == 75) {
                    e->smooth = valueInt();
                } else {
                    skipValue();
                }
                break;
            case DxfKind::Vertex:
                if (point && slot == 0) {
                    e->p[0][axis] = valueFloat();
                } else if (g == 70) {
                    e->flags = valueInt();
                } else if (g >= 71 && g <= 74) {
                    e->cornerIndex[g - 71] = valueInt();
                } else {
                    skipValue();
                }
                break;
            case DxfKind::Insert:
                if (g == 2) {
                    e->block = valueName();
                } else if (point && slot == 0) {
                    e->p[0][axis] = valueFloat();
                } else if (g >= 41 && g <= 43) {
                    e->scale[g - 41] = valueFloat();
                } else if (g == 50) {
                    e->rotation = valueFloat();
                } else if (g == 70) {
                    e->columns = valueInt();
                } else if (g == 71) {
                    e->rows = valueInt();
                } else if (g == 44) {
                    e->columnSpacing = valueFloat();
                } else if (g == 45) {
                    e->rowSpacing = valueFloat();
                } else if (g == 66) {
                    e->follow = valueInt();
                } else {
                    skipValue();
                }
                break;
        }
    }
    // A value that failed to read also leaves the loop this way. The half-read record is then
    // refused as a whole and its entity never appended.
    if (ended_) return false;
    if (e->kind == DxfKind::Solid || e->kind == DxfKind::Face3d) {
        e->corners = fourth ? 4 : 3;
        auto same = [&](int a, int b) {
            return e->p[a][0] == e->p[b][0] && e->p[a][1] == e->p[b][1] && e->p[a][2] == e->p[b][2];
        };
        // A fourth corner equal to the third or the first adds no area, so the face counts as a
        // triangle. Files often write triangles like this: corners A, B, C, C give 3. The
        // comparison is exact, which suits a corner repeated with the same digits.
        if (fourth && (same(3, 2) || same(3, 0))) e->corners = 3;
    }
    return true;
}

// Reads entities until ENDBLK, ENDSEC or the end of input. At the top of each turn the current
// line is an entity name, and every branch that goes on has consumed the next group 0 and read the
// name after it.
void Reader::entities(int32_t owner, bool expectName) {
    if (!expectName && !pairsToGroup0()) return;
    // A polyline or insert that announces followers waits here and is appended only at SEQEND, so
    // it lands in the list with its vertices complete.
    DxfEntity polyline, insert;
    bool pendingPolyline = false, pendingInsert = false;
    (void)next();
    while (!ended_) {
        DxfKind kind;
        if (is("ARC")) {
            kind = DxfKind::Arc;
        } else if (is("CIRCLE")) {
            kind = DxfKind::Circle;
        } else if (is("LINE")) {
            kind = DxfKind::Line;
        } else if (is("POINT")) {
            kind = DxfKind::Point;
        } else if (is("SOLID")) {
            kind = DxfKind::Solid;
        } else if (is("3DFACE")) {
            kind = DxfKind::Face3d;
        } else if (is("3DLINE")) {
            kind = DxfKind::Line3d;
        } else if (is("POLYLINE")) {
            kind = DxfKind::Polyline;
        } else if (is("VERTEX")) {
            kind = DxfKind::Vertex;
        } else if (is("INSERT")) {
            kind = DxfKind::Insert;
        } else if (is("SEQEND")) {
            if (pendingPolyline) {
                append(owner, std::move(polyline));
            } else if (pendingInsert) {
                append(owner, std::move(insert));
            }
            pendingPolyline = pendingInsert = false;
            // SEQEND can carry groups of its own, such as a layer; they are passed over here.
            if (!pairsToGroup0()) return;
            (void)next();
            continue;
        } else if (is("ENDBLK") || is("ENDSEC")) {
            return;
        } else {
            // Names without a kind, such as TEXT or ATTRIB, are skipped with all their groups and
            // do not disturb a waiting polyline or insert.
            if (!pairsToGroup0()) return;
            (void)next();
            continue;
        }
        DxfEntity e;
        e.kind = kind;
        if (!record(&e)) return;
        if (kind == DxfKind::Vertex) {
            // A vertex is never appended as an entity. Without a waiting polyline it is dropped.
            if (pendingPolyline) {
                DxfVertex v;
                v.x = e.p[0][0];
                v.y = e.p[0][1];
                v.z = e.p[0][2];
                v.flags = e.flags;
                // Copies as many bytes as v.corner holds, so cornerIndex must keep the same
                // element type and at least that length.
                std::memcpy(v.corner, e.cornerIndex, sizeof v.corner);
                polyline.vertices.push_back(v);
            }
        } else if (kind == DxfKind::Polyline && e.follow != 0) {
            polyline = std::move(e);
            pendingPolyline = true;
        } else if (kind == DxfKind::Insert && e.follow != 0) {
            insert = std::move(e);
            pendingInsert = true;
        } else {
            append(owner, std::move(e));
        }
        (void)next();
    }
}

// Adds a layer "0" with colour 7 unless one exists. It goes to the end of the list, so indices
// already given out by dxfFindLayer stay valid.
void Reader::addDefaultLayer() {
    for (const DxfLayer& l : d_->layers) {
        if (l.name && *l.name == "0") return;
    }
    DxfLayer l;
    l.name = &*d_->pool.emplace("0").first;
    l.colour = 7;
    d_->layers.push_back(std::move(l));
}

// Scans for sections and reads each as it comes, but only notes ENTITIES and leaves the loop, so
// the default layer is in place before the first top-level entity is read. Sections after ENTITIES
// are not read.
void Reader::run() {
    bool toEntities = false;
    while (!ended_ && !toEntities) {
        (void)next();
        if (ended_) break;
        // The value of group 8 is a layer name and may well be "0", which would look like the
        // start of a new pair.
        if (is("8")) {
            skipValue();
            continue;
        }
        if (!is("0")) continue;
        (void)next();
        if (is("EOF") || is("EOFILE")) break;
        if (!is("SECTION")) continue;
        // Looks for a known section name. The group code 2 before it matches nothing and is simply
        // passed, and an unknown section runs on to its ENDSEC.
        while (!ended_) {
            (void)next();
            if (is("HEADER")) {
                header();
                break;
            }
            if (is("TABLES")) {
                tables();
                break;
            }
            if (is("BLOCKS")) {
                blocks();
                break;
            }
            if (is("ENDSEC")) break;
            if (is("ENTITIES")) {
                toEntities = true;
                break;
            }
        }
    }
    addDefaultLayer();
    if (toEntities) entities(-1, false);
}
}  // namespace

// Skips leading blanks but not line ends, so "  0" arrives as "0" and an empty line as a lone line
// feed. A line that does not fit is returned without a line feed, and the next call goes on with
// the rest. The size must be at least 2, and getc_unlocked needs the stream to be used by one
// thread only.
char* dxfReadLine(char* buffer, int32_t size, FILE* stream) {
    int c = getc_unlocked(stream);
    while (c != EOF && c != '\n' && c != '\r' && std::isspace(c)) c = getc_unlocked(stream);
    int32_t n = 0;
    while (c != EOF) {
        if (c == '\n' || c == '\r') {
            if (c == '\r') {
                int d = getc_unlocked(stream);
                // After a CR the next character is looked at: an LF belongs to the same line end,
                // anything else goes back for the next call.
                if (d != '\n' && d != EOF && ungetc(d, stream) == EOF) return nullptr;
            }
            buffer[n++] = '\n';
            buffer[n] = 0;
            return buffer;
        }
        buffer[n++] = char(c);
        if (n >= size - 1) {
            buffer[n] = 0;
            return buffer;
        }
        c = getc_unlocked(stream);
    }
    // A last line without a line end is still returned. Null means that nothing was left or that a
    // read error cut the line short.
    if (n == 0 || !std::feof(stream)) return nullptr;
    buffer[n] = 0;
    return buffer;
}

// Trailing blanks are ignored, so "ENDSEC  " matches, but the rest must match exactly, including
// case. Leading blanks are not removed here; dxfReadLine has done that.
DxfToken dxfClassifyLine(const char* text) {
    if (!std::strcmp(text, "DOSERROR")) return kDxfReadError;
    if (!std::strcmp(text, "DOSEOF")) return kDxfEndOfFile;
    char copy[kLineSize];
    size_t n = std::strlen(text);
    if (n >= sizeof copy) n = sizeof copy - 1;
    std::memcpy(copy, text, n);
    while (n && std::isspace(static_cast<unsigned char>(copy[n - 1]))) --n;
    copy[n] = 0;
    for (int32_t i = 0; i < kTokenCount; ++i) {
        if (!std::strcmp(copy, kTokens[i])) return i;
    }
    return kDxfUnknown;
}

// Compares the text, so the name need not come from this drawing's pool. The first match wins when
// names repeat, and a null name gives -1, which lets callers pass on a failed valueName()
// directly.
int32_t dxfFindLayer(const DxfDrawing* d, const std::string* name) {
    if (!name) return -1;
    for (size_t i = 0; i < d->layers.size(); ++i) {
        if (d->layers[i].name && *d->layers[i].name == *name) return int32_t(i);
    }
    return -1;
}

// Follows the same rules as dxfFindLayer: the first of several equal names, -1 for null or not
// found.
int32_t dxfFindBlock(const DxfDrawing* d, const std::string* name) {
    if (!name) return -1;
    for (size_t i = 0; i < d->blocks.size(); ++i) {
        if (d->blocks[i].name && *d->blocks[i].name == *name) return int32_t(i);
    }
    return -1;
}

// Adds to whatever the drawing already holds, and leaves the stream open for the caller to close.
void dxfReadDrawing(FILE* stream, DxfDrawing* drawing) {
    Reader r(stream, drawing);
    r.run();
}
