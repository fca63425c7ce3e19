// A plug-in module's resources, read from its file without running it: the
// ELF sections ".pipl" and ".pimi" hold the resources (see
// platform/filter/filterplug.h), and the dynamic symbol table tells which
// entry points the module exports. Every offset and length is checked
// against the file before it is used.
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/ext/plug_internal.h"

// Owns the bytes of the file. Resources are kept as offsets into them, so a pointer from
// plugImageResource is good only until plugImageClose.
struct PlugModuleImage {
    std::vector<uint8_t> file;
    struct Resource {
        // Eight bytes come from the file; the ninth stays zero, so a type that fills all eight
        // still ends for strcmp.
        char type[9];
        uint32_t id;
        uint32_t offset, length;
    };
    std::vector<Resource> resources;
    std::vector<std::string> exports;
};

namespace {

// The limit also keeps every file offset small enough for the 32-bit offset in Resource.
constexpr int32_t kMaxModuleBytes = 64 << 20;

template <class T>
bool readAt(const std::vector<uint8_t>& f, uint64_t offset, T* out) {
    // Subtracting from the size, instead of adding to the offset, keeps a huge offset from
    // wrapping round and passing the test.
    if (offset > f.size() || f.size() - offset < sizeof(T)) return false;
    std::memcpy(out, f.data() + offset, sizeof(T));
    return true;
}

// Assembled byte by byte, so the value needs no alignment in the file buffer.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int16_t le16(const uint8_t* p) {
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

// The resource entries of one section.
void readResources(PlugModuleImage* m, uint64_t offset, uint64_t size) {
    const uint64_t end = offset + size;
    // An entry is eight type bytes, a 32-bit id, a 32-bit length and then the data. The callers
    // have checked that the whole section lies in the file.
    while (offset + 16 <= end) {
        const uint8_t* p = m->file.data() + offset;
        // A zero where a type should start marks the end of the entries.
        if (p[0] == 0) break;
        PlugModuleImage::Resource r{};
        std::memcpy(r.type, p, 8);
        r.id = le32(p + 8);
        const uint32_t length = le32(p + 12);
        // An entry that claims more than the rest of the section ends the scan; the entries before
        // it are kept.
        if (length > end - offset - 16) break;
        r.offset = uint32_t(offset + 16);
        r.length = length;
        m->resources.push_back(r);
        // Data is padded to a multiple of four: a length of 5 moves on by 16 + 8 = 24 bytes.
        offset += 16 + ((uint64_t(length) + 3) & ~uint64_t(3));
    }
}

// Fills resources and exports from a 64-bit ELF file. On false the image may be partly filled, and
// plugImageOpen deletes it.
bool readImage(PlugModuleImage* m) {
    const std::vector<uint8_t>& f = m->file;
    Elf64_Ehdr eh;
    if (!readAt(f, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    for (uint32_t i = 0; i < eh.e_shnum; ++i)
        if (!readAt(f, eh.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr), &sh[i])) return false;
    // This also refuses a file without sections, since no index is below a size of 0.
    if (eh.e_shstrndx >= sh.size()) return false;
    const Elf64_Shdr& names = sh[eh.e_shstrndx];
    // A SHT_NOBITS section takes no room in the file, so its offset and size must not be used to
    // read from it.
    auto inFile = [&](const Elf64_Shdr& s) {
        return s.sh_type != SHT_NOBITS && s.sh_offset <= f.size() && s.sh_size <= f.size() - s.sh_offset;
    };
    if (!inFile(names)) return false;
    // The length is limited by the name table, so a name with no terminator stops at the table's
    // end. An offset outside the table gives an empty name.
    auto nameOf = [&](const Elf64_Shdr& s) -> std::string {
        if (s.sh_name >= names.sh_size) return {};
        const char* p = reinterpret_cast<const char*>(f.data() + names.sh_offset + s.sh_name);
        return std::string(p, strnlen(p, names.sh_size - s.sh_name));
    };
    for (const Elf64_Shdr& s : sh) {
        if (!inFile(s)) continue;
        const std::string n = nameOf(s);
        if (n == ".pipl" || n == ".pimi") readResources(m, s.sh_offset, s.sh_size);
        // For a dynamic symbol table sh_link is the index of its string table, which needs the
        // same range checks before any name is read.
        if (s.sh_type != SHT_DYNSYM || s.sh_link >= sh.size() || !inFile(sh[s.sh_link])) continue;
        const Elf64_Shdr& strs = sh[s.sh_link];
        for (uint64_t o = 0; o + sizeof(Elf64_Sym) <= s.sh_size; o += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            if (!readAt(f, s.sh_offset + o, &sym)) break;
            const int bind = ELF64_ST_BIND(sym.st_info), type = ELF64_ST_TYPE(sym.st_info);
            // An undefined symbol is one the module imports, and a local one cannot be found by
            // name from outside, so only defined global or weak functions are listed.
            if (sym.st_shndx == SHN_UNDEF || type != STT_FUNC || (bind != STB_GLOBAL && bind != STB_WEAK) ||
                sym.st_name >= strs.sh_size)
                continue;
            const char* p = reinterpret_cast<const char*>(f.data() + strs.sh_offset + sym.st_name);
            m->exports.emplace_back(p, strnlen(p, strs.sh_size - sym.st_name));
        }
    }
    return true;
}

// Copies at most kPlugNameMax characters of a length-limited text.
void copyText(char* out, const uint8_t* text, uint32_t length) {
    // Stops at a zero byte, at length or at kPlugNameMax, whichever comes first; out needs room
    // for kPlugNameMax + 1 bytes.
    uint32_t n = 0;
    while (n < length && n < uint32_t(kPlugNameMax) && text[n]) ++n;
    std::memcpy(out, text, n);
    out[n] = 0;
}

}  // namespace

// Returns null on any failure, with the file closed and the partial image deleted. The caller
// releases a good image with plugImageClose.
PlugModuleImage* plugImageOpen(const char* path) {
    FILE* fp = std::fopen(path, "rb");
    if (!fp) return nullptr;
    auto* m = new (std::nothrow) PlugModuleImage;
    bool ok = m != nullptr;
    if (ok && std::fseek(fp, 0, SEEK_END) == 0) {
        const long size = std::ftell(fp);
        // A failed ftell gives -1 and is refused here together with an empty file.
        ok = size > 0 && size <= kMaxModuleBytes && std::fseek(fp, 0, SEEK_SET) == 0;
        if (ok) {
            m->file.resize(size_t(size));
            ok = std::fread(m->file.data(), 1, size_t(size), fp) == size_t(size);
        }
    } else {
        ok = false;
    }
    std::fclose(fp);
    if (ok) ok = readImage(m);
    if (!ok) {
        delete m;
        return nullptr;
    }
    return m;
}

void plugImageClose(PlugModuleImage* image) {
    delete image;
}

// With duplicate type and id the first entry in the file wins. *length is written only when one is
// found.
const uint8_t* plugImageResource(const PlugModuleImage* m, const char* type, uint32_t id,
                                 uint32_t* length) {
    for (const auto& r : m->resources)
        if (std::strcmp(r.type, type) == 0 && r.id == id) {
            *length = r.length;
            return m->file.data() + r.offset;
        }
    return nullptr;
}

// Gives the ids in file order; those beyond capacity are dropped, and the return value counts only
// the ids stored.
int32_t plugImageResourceIds(const PlugModuleImage* m, const char* type, uint32_t* ids,
                             int32_t capacity) {
    int32_t n = 0;
    for (const auto& r : m->resources)
        if (std::strcmp(r.type, type) == 0 && n < capacity) ids[n++] = r.id;
    return n;
}

int32_t plugImageExports(const PlugModuleImage* m, const char* symbol) {
    for (const std::string& s : m->exports)
        if (s == symbol) return 1;
    return 0;
}

// The property count is at byte 6 and the first property at byte 10. Each has a 16-byte header
// with its key at 4 and its data length at 12. The outputs are left alone when 0 is returned.
int32_t plugFindProperty(const uint8_t* res, uint32_t length, uint32_t key, const uint8_t** data,
                         uint32_t* dataLength) {
    if (length < 10) return 0;
    const uint32_t count = le32(res + 6);
    uint32_t at = 10;
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes length, so the subtraction cannot wrap. With length 30 and at 10, 20
        // bytes remain: room for a header and at most 4 bytes of data.
        if (length - at < 16) return 0;
        const uint32_t k = le32(res + at + 4), n = le32(res + at + 12);
        if (n > length - at - 16) return 0;  // a property longer than its resource
        if (k == key) {
            *data = res + at + 16;
            *dataLength = n;
            return 1;
        }
        // No padding is added here, so any padding after the data has to be counted in the
        // property's own length.
        at += 16 + n;
    }
    return 0;
}

// With catalogue set the record is appended to the catalogue and the module is not loaded.
// Otherwise record->module must already be loaded, and *record is replaced only on success.
// Failures are -3 for no resource or name, -5 for another missing property, -4 for the host and -2
// for the entry point.
int32_t plugReadPiPL(PluginRecord* record, uint32_t id, int32_t catalogue, const char* path,
                     const PlugModuleImage* image) {
    uint32_t length = 0;
    const uint8_t* res = plugImageResource(image, "PiPL", id, &length);
    if (!res) return -3;
    PluginRecord r{};
    const uint8_t* d = nullptr;
    uint32_t n = 0;
    if (!plugFindProperty(res, length, FILTER_PROP_NAME, &d, &n) || n < 1) return -3;
    // The first byte is the text's length, capped by what the property holds: a count of 12 in an
    // 8-byte property copies 7 characters.
    copyText(r.name, d + 1, std::min<uint32_t>(d[0], n - 1));
    statusShowMessageString(kStrPlugLoading, r.name);
    if (!plugFindProperty(res, length, FILTER_PROP_CATG, &d, &n) || n < 1) return -5;
    copyText(r.category, d + 1, std::min<uint32_t>(d[0], n - 1));
    if (!plugFindProperty(res, length, FILTER_PROP_VERS, &d, &n) || n < 4) return -5;
    // The version is the high half and the subversion the low half: 0x00040001 gives 4 and 1.
    r.info.version = int16_t(le32(d) >> 16);
    r.info.subVersion = int16_t(le32(d) & 0xFFFF);
    if (plugFindProperty(res, length, FILTER_PROP_PRTY, &d, &n) && n >= 2)
        r.info.priority = int8_t(d[1]);
    // This property may be absent, but when present its second byte must be one of the two
    // accepted values.
    if (plugFindProperty(res, length, FILTER_PROP_HOST, &d, &n)) {
        if (n < 2 || (d[1] != 0x20 && d[1] != 0x49)) return -4;
        r.info.requiredHost = d[1];
    }
    if (!plugFindProperty(res, length, FILTER_PROP_MODE, &d, &n) || n < 2) return -5;
    r.info.modes = le16(d);
    if (!plugFindProperty(res, length, FILTER_PROP_WX86, &d, &n) || n < 1) return -5;
    char entry[64];
    // The entry name need not end in a zero byte; it is cut to 63 characters so that the
    // terminator fits.
    const uint32_t en = std::min<uint32_t>(uint32_t(strnlen(reinterpret_cast<const char*>(d), n)),
                                           sizeof entry - 1);
    std::memcpy(entry, d, en);
    entry[en] = 0;
    // Looking in the symbol table read from the file lets cataloguing check the entry point
    // without loading the module.
    if (!plugImageExports(image, entry)) return -2;
    r.info.generalInfoSize = 16;
    std::snprintf(r.path, sizeof r.path, "%s", path);
    r.initOutput = 1;
    r.resourceIndex = int16_t(id);
    r.lastUse = -1;
    if (catalogue) return plugCatalogueAppend(&r);
    // Loading: the module is loaded; its entry point is resolved by name.
    r.module = record->module;
    r.entry = reinterpret_cast<FilterEntryFn>(GetProcAddress(r.module, entry));
    if (!r.entry) return -2;
    *record = r;
    return 0;
}

// An index of 0 or less catalogues the items numbered 1, 2, 3 and so on. A positive index loads
// that one item into record, whose module must already be loaded.
int32_t plugReadPiMI(PluginRecord* record, int32_t index, const char* path,
                     const PlugModuleImage* image) {
    const bool cataloguing = index <= 0;
    int32_t rc = 0;
    for (int32_t n = cataloguing ? 1 : index;; ++n) {
        PluginRecord r{};
        uint32_t length = 0;
        const uint8_t* res = plugImageResource(image, "_8BFM", uint32_t(n), &length);
        // The first missing number ends the catalogue scan, so items must be numbered without
        // gaps. If even item 1 is missing the result is -3.
        if (!res || length < 3) return cataloguing && n > 1 ? rc : -3;
        copyText(r.name, res + 2, length - 2);
        statusShowMessageString(kStrPlugLoading, r.name);
        const uint8_t* info = plugImageResource(image, "PiMI", uint32_t(n), &length);
        uint32_t at = 2;
        while (info && at < length && info[at]) ++at;
        // The category starts at byte 2 and ends with a zero, followed by a 16-byte block. For
        // "ABC" the zero is at 5 and the block at 6, so at least 22 bytes are needed.
        if (!info || length < at + 1 + 16) {
            rc = -5;
            if (!cataloguing) return rc;
            continue;
        }
        copyText(r.category, info + 2, at - 2);
        const uint8_t* b = info + at + 1;
        r.info = {le16(b), le16(b + 2), le16(b + 4), le16(b + 6), le16(b + 8), le16(b + 10),
                  le32(b + 12)};
        r.initOutput = 1;
        // The flag is the second byte after the block; when the resource ends before it, the
        // default of 1 stands.
        if (r.info.typeInfoSize > 0) r.initOutput = length >= at + 1 + 16 + 2 ? b[17] : 1;
        char entry[32];
        std::snprintf(entry, sizeof entry, "ENTRYPOINT%d", n);
        // The host is tested first, so an item for another host gives -4 whether or not its entry
        // point is exported.
        rc = r.info.requiredHost != 0x20202020u ? -4 : (plugImageExports(image, entry) ? 0 : -2);
        if (rc == 0) {
            std::snprintf(r.path, sizeof r.path, "%s", path);
            r.resourceIndex = int16_t(n);
            r.lastUse = -1;
            if (cataloguing) {
                // A failed append ends the whole scan, unlike an unusable item, which is skipped.
                if (plugCatalogueAppend(&r) < 0) return -6;
            } else {
                r.module = record->module;
                r.entry = reinterpret_cast<FilterEntryFn>(GetProcAddress(r.module, entry));
                if (!r.entry) return -2;
                *record = r;
                return 0;
            }
        } else if (!cataloguing) {
            return rc;
        }
    }
}

// Returns -1 when the module has no such resources, -14 when it has some but none could be
// catalogued, and 0 when at least one was. *error stays -3 unless the result is 0.
int32_t plugEnumPiPL(const PlugModuleImage* image, const char* path, PluginRecord* record,
                     int32_t* error) {
    uint32_t ids[64];
    const int32_t n = plugImageResourceIds(image, "PiPL", ids, 64);
    *error = -3;
    if (n == 0) return -1;
    int32_t added = 0;
    for (int32_t i = 0; i < n; ++i)
        if (plugReadPiPL(record, ids[i], 1, path, image) == 0) ++added;
    if (added == 0) return -14;
    *error = 0;
    return 0;
}
