// Resource sections of the test plug-ins, built at compile time in the byte
// layout the host reads: entries {char type[8], u32 id, u32 length, bytes
// padded to 4}, a "PiPL" being i16, i32 version, i32 count, then properties
// {u32 vendor, key, id, length, data}.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/filter/filterplug.h"

struct ResBytes {
    uint8_t b[1024];
};

struct ResWriter {
    ResBytes out{};
    size_t n = 0;
    constexpr void u8(uint32_t v) { out.b[n++] = uint8_t(v); }
    constexpr void u16(uint32_t v) { u8(v), u8(v >> 8); }
    constexpr void u32(uint32_t v) { u16(v), u16(v >> 16); }
    constexpr void text(const char* s, bool zero) {
        while (*s) u8(uint8_t(*s++));
        if (zero) u8(0);
    }
    constexpr void type(const char* t) {
        size_t i = 0;
        for (; t[i]; ++i) u8(uint8_t(t[i]));
        for (; i < 8; ++i) u8(0);
    }
    constexpr void pad() {
        while (n % 4) u8(0);
    }
};

constexpr size_t textLength(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// One "PiPL" resource with id 16000. host 0 leaves the "host" property out;
// a non-zero cut makes the last property claim that many bytes more than
// its resource holds.
constexpr ResBytes makePipl(const char* name, const char* category, const char* entry,
                            uint32_t host, uint32_t cut) {
    ResWriter w;
    const size_t nn = textLength(name), cn = textLength(category), en = textLength(entry);
    const uint32_t props = host ? 6 : 5;
    const uint32_t length = 10 + (16 + 1 + uint32_t(nn)) + (16 + 1 + uint32_t(cn)) + (16 + 4) +
                            (host ? 16 + 4 : 0) + (16 + 2) + (16 + uint32_t(en) + 1);
    w.type("PiPL");
    w.u32(16000);
    w.u32(length);
    w.u16(0), w.u32(0), w.u32(props);
    auto prop = [&](uint32_t key, uint32_t len) { w.u32(0x3842494D), w.u32(key), w.u32(0), w.u32(len); };
    prop(FILTER_PROP_NAME, 1 + uint32_t(nn));
    w.u8(uint32_t(nn)), w.text(name, false);
    prop(FILTER_PROP_CATG, 1 + uint32_t(cn));
    w.u8(uint32_t(cn)), w.text(category, false);
    prop(FILTER_PROP_VERS, 4);
    w.u32(0x00040000);
    if (host) {
        prop(FILTER_PROP_HOST, 4);
        w.u32(host);
    }
    prop(FILTER_PROP_MODE, 2);
    w.u16(0x0008);
    prop(FILTER_PROP_WX86, uint32_t(en) + 1 + cut);
    w.text(entry, true);
    w.pad();
    return w.out;
}

// Three "_8BFM"/"PiMI" pairs; the second requires another host.
constexpr ResBytes makePimi(const char* const names[3]) {
    ResWriter w;
    for (uint32_t i = 0; i < 3; ++i) {
        const size_t nn = textLength(names[i]);
        w.type("_8BFM");
        w.u32(i + 1);
        w.u32(2 + uint32_t(nn) + 1);
        w.u16(0), w.text(names[i], true);
        w.pad();
        w.type("PiMI");
        w.u32(i + 1);
        w.u32(2 + 5 + 16);
        w.u16(0), w.text("Old", true);
        w.u16(4), w.u16(0), w.u16(0), w.u16(16), w.u16(0), w.u16(8);
        w.u32(i == 1 ? 0x3842494D : 0x20202020);
        w.pad();
    }
    return w.out;
}
