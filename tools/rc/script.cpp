// The resource script: STRINGTABLE blocks, DIALOG templates and BITMAP,
// CURSOR and ICON statements naming image files, with // and /* */
// comments. Strings are single-byte; "\n" is a line feed, "\\" a backslash,
// "\t" a tab, and "" or \" a quote. A name is any run of letters, digits and
// '_' that is not all digits (names such as 1DTRANS begin with a digit).
//
// Dialogs are written in the classic DLGTEMPLATE layout: DWORD style, DWORD
// extended style, WORD item count, short x, y, cx, cy, menu 0, class 0, the
// UTF-16 caption, and with DS_SETFONT the WORD point size and UTF-16 face;
// then per control, DWORD-aligned from the template's start: DWORD style,
// DWORD extended style, short x, y, cx, cy, WORD id, the class as 0xFFFF and
// an atom (0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x85 combo
// box) or a UTF-16 name, the UTF-16 text, and WORD 0 bytes of creation data.
// Strings go in blocks of sixteen ids (block id = id / 16 + 1), each string
// a WORD length and that many UTF-16 units; absent ids have length 0.
#include "tools/rc/rc.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace rc {
namespace {

// Style words, by their documented values.
const std::map<std::string, uint32_t> kStyles = {
    {"WS_POPUP", 0x80000000},
    {"WS_CHILD", 0x40000000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000},
    {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000},
    {"DS_SETFONT", 0x40},
    {"DS_MODALFRAME", 0x80},
    {"DS_3DLOOK", 0x4},
    {"SS_LEFT", 0},
    {"SS_CENTER", 1},
    {"SS_RIGHT", 2},
    {"BS_PUSHBUTTON", 0},
    {"BS_DEFPUSHBUTTON", 1},
    {"BS_AUTOCHECKBOX", 3},
    {"BS_AUTORADIOBUTTON", 9},
    {"BS_GROUPBOX", 7},
    {"ES_LEFT", 0},
    {"ES_MULTILINE", 0x4},
    {"ES_AUTOVSCROLL", 0x40},
    {"ES_AUTOHSCROLL", 0x80},
    {"ES_WANTRETURN", 0x1000},
    {"LBS_NOTIFY", 0x1},
    {"LBS_SORT", 0x2},
    {"LBS_STANDARD", 0x00A00003},
    {"CBS_SIMPLE", 1},
    {"CBS_DROPDOWN", 2},
    {"CBS_DROPDOWNLIST", 3},
    {"CBS_AUTOHSCROLL", 0x40},
    {"CBS_SORT", 0x100},
    {"CBS_HASSTRINGS", 0x200},
};
// WS_CHILD | WS_VISIBLE (0x40000000 | 0x10000000), added to every control whatever style the
// script gives.
constexpr uint32_t kChildVisible = 0x50000000;
constexpr uint16_t kAtomButton = 0x80, kAtomEdit = 0x81, kAtomStatic = 0x82, kAtomListBox = 0x83,
                   kAtomComboBox = 0x85;

// One kind of control statement: its class, default style, and whether a
// text comes before the id.
struct ControlKind {
    const char* keyword;
    uint16_t atom;
    uint32_t style;
    bool hasText;
};
// Keywords are matched in exact case. The style here is a base to which the script's own style
// bits are ORed, so a script can add bits to it but not clear any.
const ControlKind kControls[] = {
    {"LTEXT", kAtomStatic, 0x00020000, true},            // SS_LEFT | WS_GROUP
    {"CTEXT", kAtomStatic, 0x00020001, true},            // SS_CENTER | WS_GROUP
    {"PUSHBUTTON", kAtomButton, 0x00010000, true},       // | WS_TABSTOP
    {"DEFPUSHBUTTON", kAtomButton, 0x00010001, true},    // BS_DEFPUSHBUTTON | WS_TABSTOP
    {"AUTOCHECKBOX", kAtomButton, 0x00010003, true},     // BS_AUTOCHECKBOX | WS_TABSTOP
    {"AUTORADIOBUTTON", kAtomButton, 0x00000009, true},  // BS_AUTORADIOBUTTON
    {"GROUPBOX", kAtomButton, 0x00000007, true},         // BS_GROUPBOX
    {"EDITTEXT", kAtomEdit, 0x00810000, false},          // WS_BORDER | WS_TABSTOP
    {"LISTBOX", kAtomListBox, 0x00800001, false},        // WS_BORDER | LBS_NOTIFY
    {"COMBOBOX", kAtomComboBox, 0x00010000, false},      // WS_TABSTOP, type below
};

// End also stands for a lexical error, so that the parsing loops stop instead of reading on;
// Lexer::bad tells the two apart.
enum class Tok { End, Word, Number, String, Comma, Bar };

// Reads the script one token ahead: next() replaces tok and its value in word or number, so a
// caller must copy a value before moving on. The first next() has to be called before tok means
// anything.
struct Lexer {
    std::string path;
    std::string text;
    size_t pos = 0;
    int line = 1;
    Tok tok = Tok::End;
    std::string word;  // Word, String
    long number = 0;   // Number
    bool bad = false;

    int error(const std::string& what) {
        // Only the first error is printed, since those that follow are mostly its consequences.
        // The line is the one the lexer has reached, that of the token just read.
        if (!bad) std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, what.c_str());
        bad = true;
        return 1;
    }

    void skipBlanks() {
        // Loops because blanks and comments can follow each other in any order; it returns only at
        // a character that belongs to neither.
        for (;;) {
            while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
                if (text[pos] == '\n') ++line;
                ++pos;
            }
            // compare() throws when pos is past the end, but accepts pos equal to the size and
            // then finds no match. The code here must therefore keep pos at or below text.size().
            if (text.compare(pos, 2, "//") == 0) {
                while (pos < text.size() && text[pos] != '\n') ++pos;
            } else if (text.compare(pos, 2, "/*") == 0) {
                size_t end = text.find("*/", pos + 2);
                if (end == std::string::npos) {
                    error("unterminated comment");
                    pos = text.size();
                    return;
                }
                // The jump past the comment skips its line feeds, so they are counted here to keep
                // later messages on the right line.
                for (size_t i = pos; i < end; ++i)
                    if (text[i] == '\n') ++line;
                pos = end + 2;
            } else {
                return;
            }
        }
    }

    static bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    void next() {
        skipBlanks();
        if (pos >= text.size()) {
            tok = Tok::End;
            return;
        }
        char c = text[pos];
        if (c == ',' || c == '|') {
            tok = c == ',' ? Tok::Comma : Tok::Bar;
            ++pos;
            return;
        }
        if (c == '"') {
            readString();
            return;
        }
        size_t start = pos;
        if (c == '-') ++pos;
        while (pos < text.size() && nameChar(text[pos])) ++pos;
        // word is filled before the token is classified, so a Number token also leaves its digits
        // there; scriptCompile uses this to take a name from either kind.
        word = text.substr(start, pos - start);
        if (word.empty() || word == "-") {
            error(std::string("unexpected character '") + c + "'");
            tok = Tok::End;
            return;
        }
        // Decides between a number and a name: 12 and -1 are numbers, 1DTRANS is a name because of
        // its letters, and -A is an error since a name cannot hold a minus sign. Numbers are
        // decimal only, so 0x40 comes out as a name.
        bool digits = true;
        for (size_t i = word[0] == '-' ? 1 : 0; i < word.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(word[i]))) digits = false;
        if (digits && word != "-") {
            tok = Tok::Number;
            number = std::strtol(word.c_str(), nullptr, 10);
        } else if (word[0] == '-') {
            error("bad number " + word);
            tok = Tok::End;
        } else {
            tok = Tok::Word;
        }
    }

    // Called with pos on the opening quote. Leaves the decoded text in word, without its quotes,
    // and pos just after the closing one. A raw line feed ends the string as an error.
    void readString() {
        ++pos;
        word.clear();
        for (;;) {
            if (pos >= text.size() || text[pos] == '\n') {
                error("unterminated string");
                tok = Tok::End;
                return;
            }
            char c = text[pos++];
            if (c == '"') {
                // A doubled quote is one quote character and does not end the string: "a""b" gives
                // a"b.
                if (pos < text.size() && text[pos] == '"') {
                    word += '"';
                    ++pos;
                    continue;
                }
                break;
            }
            if (c == '\\' && pos < text.size()) {
                char e = text[pos++];
                switch (e) {
                    case 'n':
                        word += '\n';
                        break;
                    case 't':
                        word += '\t';
                        break;
                    case '\\':
                        word += '\\';
                        break;
                    case '"':
                        word += '"';
                        break;
                    default:
                        // Reading goes on to the closing quote and still yields a String token;
                        // the bad flag alone makes the compilation fail.
                        error(std::string("unknown escape \\") + e);
                        break;
                }
                continue;
            }
            word += c;
        }
        tok = Tok::String;
    }

    // The token kind is checked as well because strings share the word field: a quoted "END" must
    // not close a block.
    bool isWord(const char* w) const { return tok == Tok::Word && word == w; }
};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Recursive descent over the lexer's current token. Each method starts on its first token, leaves
// tok on the one after its last, and returns false only once an error has been recorded. Strings,
// claimed names and the next image id are kept for the whole script, not per statement.
struct Parser {
    Lexer lx;
    std::string folder;
    Script* out = nullptr;
    std::map<int, std::string> strings;
    std::set<std::pair<uint16_t, std::string>> names;
    // Shared by cursors and icons and advanced for each image: a cursor file with two images takes
    // 1 and 2, and an icon file after it starts at 3.
    uint16_t nextImageId = 1;

    // Checks the current token without consuming it, so the caller can still read its value before
    // calling next().
    bool expect(Tok t, const char* what) {
        if (lx.tok != t) {
            lx.error(std::string("expected ") + what);
            return false;
        }
        return true;
    }
    bool number(long* v) {
        if (!expect(Tok::Number, "a number")) return false;
        *v = lx.number;
        lx.next();
        return true;
    }
    bool comma() {
        if (!expect(Tok::Comma, "','")) return false;
        lx.next();
        return true;
    }
    bool string(std::string* s) {
        if (!expect(Tok::String, "a string")) return false;
        *s = lx.word;
        lx.next();
        return true;
    }
    // Reads n numbers with commas between them; a comma before the first or after the last is left
    // to the caller.
    bool numbers(long* v, int n) {
        for (int i = 0; i < n; ++i) {
            if (i && !comma()) return false;
            if (!number(&v[i])) return false;
        }
        return true;
    }
    // Reads terms joined by '|' and ORs them, starting from 0, so whatever *v held is replaced.
    // WS_CHILD | WS_VISIBLE gives 0x50000000. The token after the last term, such as a comma, is
    // left for the caller.
    bool style(uint32_t* v) {
        *v = 0;
        for (;;) {
            if (lx.tok == Tok::Number) {
                *v |= static_cast<uint32_t>(lx.number);
            } else if (lx.tok == Tok::Word && kStyles.count(lx.word)) {
                *v |= kStyles.at(lx.word);
            } else {
                lx.error("expected a style");
                return false;
            }
            lx.next();
            if (lx.tok != Tok::Bar) return true;
            lx.next();
        }
    }
    bool begin() {
        // error() returns an int meant for exit codes; the comma operator drops it so that the
        // method returns false. The same form is used in the methods below.
        if (!lx.isWord("BEGIN")) return lx.error("expected BEGIN"), false;
        lx.next();
        return true;
    }

    bool claim(uint16_t type, const std::string& name) {
        // insert() reports whether the pair was new, so one call both checks and records. The type
        // is part of the key: a dialog and a bitmap may share a name.
        if (!names.insert({type, name}).second) return lx.error("duplicate name " + name), false;
        return true;
    }

    // Only gathers the strings. Ids from several tables may fall in the same block of sixteen, so
    // nothing can be written until the whole script has been read; an id repeated in another table
    // is an error too.
    bool stringTable() {
        lx.next();
        if (!begin()) return false;
        while (!lx.isWord("END")) {
            long id = 0;
            std::string text;
            if (!number(&id)) return false;
            if (lx.tok == Tok::Comma) lx.next();
            if (!string(&text)) return false;
            if (id < 0 || id > 0xFFFF) return lx.error("string id out of range"), false;
            if (!strings.emplace(static_cast<int>(id), text).second)
                return lx.error("duplicate string id " + std::to_string(id)), false;
        }
        lx.next();
        return true;
    }

    bool dialog(const std::string& name);
    bool image(const std::string& name, const std::string& kind, long id);
    void emitStrings();
};

// Writes the low 16 bits, low byte first, whatever the host's byte order: 0x1234 becomes 34 12.
void putWord(std::vector<uint8_t>* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}
void putDword(std::vector<uint8_t>* b, uint32_t v) {
    putWord(b, v & 0xFFFF);
    putWord(b, v >> 16);
}
// Adds the closing zero that dialog templates need, so an empty string still takes one zero WORD.
// The string table stores lengths instead and does not use this.
void putText(std::vector<uint8_t>* b, const std::string& s) {
    std::vector<uint16_t> u;
    textToUtf16(s, &u);
    for (uint16_t c : u) putWord(b, c);
    putWord(b, 0);
}

struct Control {
    uint32_t style = 0;
    long rect[4] = {};
    long id = 0;
    uint16_t atom = 0;  // 0: named class
    std::string className, text;
};

// Works in two steps: it first parses the whole statement into local values, then writes the
// template. The item count stands ahead of the controls in the layout, so they must all be known
// before the bytes are written.
bool Parser::dialog(const std::string& name) {
    lx.next();
    long frame[4];
    if (!numbers(frame, 4)) return false;
    uint32_t dlgStyle =
        0x80 | 0x80000000 | 0x00C00000 | 0x00080000;  // modal frame, popup, caption, system menu
    std::string caption, face;
    long points = 0;
    bool font = false;
    for (;;) {
        if (lx.isWord("STYLE")) {
            lx.next();
            // STYLE replaces the default style completely, while CAPTION below only adds its bit
            // to the style so far, so the order of the two clauses matters.
            if (!style(&dlgStyle)) return false;
        } else if (lx.isWord("CAPTION")) {
            lx.next();
            if (!string(&caption)) return false;
            dlgStyle |= 0x00C00000;
        } else if (lx.isWord("FONT")) {
            lx.next();
            if (!number(&points) || !comma() || !string(&face)) return false;
            font = true;
        } else {
            break;
        }
    }
    // Done after the loop, so that a STYLE following FONT cannot drop the bit. Readers of the
    // template rely on it to know that a point size and face name follow the caption.
    if (font) dlgStyle |= 0x40;
    if (!begin()) return false;
    std::vector<Control> controls;
    while (!lx.isWord("END")) {
        if (lx.tok != Tok::Word) return lx.error("expected a control"), false;
        Control c;
        // Copied because next() overwrites lx.word, and the keyword is still needed for the lookup
        // and the error message.
        std::string keyword = lx.word;
        lx.next();
        if (keyword == "CONTROL") {  // "text", id, "class", style, x, y, w, h
            if (!string(&c.text) || !comma() || !number(&c.id) || !comma() ||
                !string(&c.className) || !comma() || !style(&c.style) || !comma() ||
                !numbers(c.rect, 4))
                return false;
            c.style |= kChildVisible;
        } else {
            const ControlKind* kind = nullptr;
            for (const ControlKind& k : kControls)
                if (keyword == k.keyword) kind = &k;
            if (!kind) return lx.error("unknown control " + keyword), false;
            if (kind->hasText && (!string(&c.text) || !comma())) return false;
            if (!number(&c.id) || !comma() || !numbers(c.rect, 4)) return false;
            uint32_t extra = 0;
            // The style is optional and comes after the rectangle. An LTEXT with SS_RIGHT ends up
            // as 0x50000000 | 0x00020000 | 2 = 0x50020002.
            if (lx.tok == Tok::Comma) {
                lx.next();
                if (!style(&extra)) return false;
            }
            c.atom = kind->atom;
            c.style = kChildVisible | kind->style | extra;
            // The low two bits hold the combo box type, so the default is added only when the
            // script gave none. Adding 1 to CBS_DROPDOWN (2) would make 3, which is
            // CBS_DROPDOWNLIST.
            if (kind->atom == kAtomComboBox && !(extra & 3)) c.style |= 1;  // CBS_SIMPLE
        }
        // -1 is allowed and is stored as 0xFFFF by the mask further down.
        if (c.id < -1 || c.id > 0xFFFF) return lx.error("control id out of range"), false;
        controls.push_back(c);
    }
    lx.next();
    if (!claim(kRtDialog, name)) return false;

    Resource r;
    r.type = kRtDialog;
    r.name = name;
    std::vector<uint8_t>& b = r.data;
    putDword(&b, dlgStyle);
    putDword(&b, 0);
    putWord(&b, static_cast<uint32_t>(controls.size()));
    for (long v : frame) putWord(&b, static_cast<uint32_t>(v) & 0xFFFF);
    putWord(&b, 0);  // no menu
    putWord(&b, 0);  // the standard dialog class
    putText(&b, caption);
    if (font) {
        putWord(&b, static_cast<uint32_t>(points));
        putText(&b, face);
    }
    // The data starts empty, so its size is the offset from the template's start and can drive the
    // alignment. Without a font, the header with the caption "A" takes 26 bytes, and two zero
    // bytes bring the first control to 28.
    for (const Control& c : controls) {
        while (b.size() % 4) b.push_back(0);
        putDword(&b, c.style);
        putDword(&b, 0);
        for (long v : c.rect) putWord(&b, static_cast<uint32_t>(v) & 0xFFFF);
        putWord(&b, static_cast<uint32_t>(c.id) & 0xFFFF);
        // An atom of 0 marks a CONTROL statement, whose class is written by name; the 0xFFFF tells
        // a reader that an atom follows and not text.
        if (c.atom) {
            putWord(&b, 0xFFFF);
            putWord(&b, c.atom);
        } else {
            putText(&b, c.className);
        }
        putText(&b, c.text);
        putWord(&b, 0);
    }
    out->resources.push_back(std::move(r));
    return true;
}

// An id of -1 means that the statement has no number; only bitmaps are ever given one.
bool Parser::image(const std::string& name, const std::string& kind, long id) {
    lx.next();
    std::string file;
    if (!string(&file)) return false;
    std::string path = folder + file;
    out->inputs.push_back(path);
    if (kind == "BITMAP") {
        if (id > 0xFFFF) return lx.error("bitmap id out of range"), false;
        // A numbered bitmap is claimed as '#' and its value, which no name can equal since '#' is
        // not a name character. 7 and 007 both become #7 and so count as duplicates.
        if (!claim(kRtBitmap, id >= 0 ? "#" + std::to_string(id) : name)) return false;
        Resource r;
        r.type = kRtBitmap;
        if (id >= 0)
            r.id = static_cast<uint16_t>(id);
        else
            r.name = name;
        if (imageBitmap(path, &r.data)) return lx.error("bad bitmap"), false;
        out->resources.push_back(std::move(r));
        return true;
    }
    bool cursor = kind == "CURSOR";
    // Built as a local because the call below appends the images to out->resources; that may move
    // its elements, and a reference to a group stored there would dangle.
    Resource group;
    group.type = cursor ? kRtGroupCursor : kRtGroupIcon;
    group.name = name;
    if (!claim(group.type, name)) return false;
    if (imageCursorOrIcon(path, cursor, &nextImageId, &out->resources, &group.data))
        return lx.error(cursor ? "bad cursor" : "bad icon"), false;
    out->resources.push_back(std::move(group));
    return true;
}

// Must run once, after the whole script is read. The first pass creates the blocks that hold at
// least one string, and the second fills their sixteen slots in order.
void Parser::emitStrings() {
    std::map<int, Resource> blocks;
    for (const auto& [id, text] : strings) {
        // Id 37 goes to block 37 / 16 + 1 = 3, which covers ids 32 to 47; the loop below finds it
        // again at slot 5, as (3 - 1) * 16 + 5.
        int block = id / 16 + 1;
        if (!blocks.count(block)) {
            Resource r;
            r.type = kRtString;
            r.id = static_cast<uint16_t>(block);
            blocks[block] = r;
        }
    }
    for (auto& [block, r] : blocks) {
        for (int i = 0; i < 16; ++i) {
            auto it = strings.find((block - 1) * 16 + i);
            std::vector<uint16_t> u;
            if (it != strings.end()) textToUtf16(it->second, &u);
            // The length counts UTF-16 units and is written for absent ids too, because a string
            // is found by stepping over the lengths before it.
            putWord(&r.data, static_cast<uint32_t>(u.size()));
            for (uint16_t c : u) putWord(&r.data, c);
        }
        out->resources.push_back(std::move(r));
    }
}

}  // namespace

void textToUtf16(const std::string& text, std::vector<uint16_t>* out) {
    // Windows-1252 differs from Latin-1 in 0x80-0x9F only.
    static const uint16_t k80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (char ch : text) {
        // char may be signed, so without the cast bytes from 0x80 up could be negative and miss
        // the range test. 0x80 maps through the table to 0x20AC, while 0xE9 is kept as 0x00E9.
        auto c = static_cast<uint8_t>(ch);
        out->push_back(c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c);
    }
}

// Runs the statements in turn, each handler leaving tok on the start of the next one. On failure,
// out may already hold the resources and inputs of earlier statements.
int scriptCompile(const std::string& path, Script* out) {
    Parser p;
    p.out = out;
    p.lx.path = path;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "%s: cannot read\n", path.c_str());
        return 1;
    }
    p.lx.text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    size_t slash = path.find_last_of('/');
    // Keeps the trailing slash so that file names can simply be appended: "res/app.rc" gives
    // "res/", and a path without a slash gives an empty folder.
    p.folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    p.lx.next();
    while (p.lx.tok != Tok::End && !p.lx.bad) {
        if (p.lx.isWord("STRINGTABLE")) {
            if (!p.stringTable()) break;
            continue;
        }
        if (p.lx.tok != Tok::Word && p.lx.tok != Tok::Number) {
            p.lx.error("expected a statement");
            break;
        }
        // Upper-casing here is what makes names unique without regard to case; the kind read below
        // is compared exactly as written.
        std::string name = upper(p.lx.word);
        // A bitmap named by a number is a numbered resource, as modules
        // that name their pictures by id need.
        const long number = p.lx.tok == Tok::Number ? p.lx.number : -1;
        p.lx.next();
        if (p.lx.tok != Tok::Word) {
            p.lx.error("expected a resource kind after " + name);
            break;
        }
        std::string kind = p.lx.word;
        bool ok = false;
        if (kind == "DIALOG")
            ok = p.dialog(name);
        else if (kind == "BITMAP" || kind == "CURSOR" || kind == "ICON")
            ok = p.image(name, kind, kind == "BITMAP" ? number : -1);
        else
            p.lx.error("unknown resource kind " + kind);
        if (!ok) break;
    }
    // Every way out of the loop other than the end of the script goes through error(), so this
    // flag alone decides the result. Strings are added only to a script that parsed completely.
    if (p.lx.bad) return 1;
    p.emitStrings();
    return 0;
}

}  // namespace rc
