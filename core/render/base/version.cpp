// Component version records, as the packet dump writes them into its header.
#include <algorithm>
#include <cstring>

#include "core/render/util.h"

namespace vlr {
namespace {

// Fills version records and turns them into a fixed run of bytes. The public functions each choose
// library or stubbed, which pass their values to fill, and versionRecordBytes then lays out a
// filled record.
void fill(VersionRecord* v, uint16_t a, uint16_t b, uint16_t c, const char* date,
          const char* name) {
    v->major = a;
    v->minor = b;
    v->patch = c;
    // Clearing first and copying at most size - 1 bytes leaves both texts terminated, with no
    // stale bytes to reach the output.
    std::memset(v->date, 0, sizeof v->date);
    std::memset(v->name, 0, sizeof v->name);
    std::memcpy(v->date, date, std::min(std::strlen(date), sizeof v->date - 1));
    std::memcpy(v->name, name, std::min(std::strlen(name), sizeof v->name - 1));
}

void library(VersionRecord* v) {
    fill(v, 2, 7, 2, "", "");
}
void stubbed(VersionRecord* v) {
    fill(v, 65535, 65535, 65535, "00/00/00", "Stubbed Out");
}

}  // namespace

void getSystemVersion(VersionRecord* v) {
    library(v);
}
void PxlSystemVer(VersionRecord* v) {
    library(v);
}
void PxlStubVer(VersionRecord* v) {
    library(v);
}
void PxlTbXFmtVerS(VersionRecord* v) {
    stubbed(v);
}
void PxlTbXIntVerS(VersionRecord* v) {
    stubbed(v);
}
void PxlSdwVolVerS(VersionRecord* v) {
    stubbed(v);
}
void PxlScanLnVerS(VersionRecord* v) {
    stubbed(v);
}
void PxlRenderVerS(VersionRecord* v) {
    stubbed(v);
}
void PxlLnDrawVerS(VersionRecord* v) {
    stubbed(v);
}

// Writes 27 bytes: three numbers of 2 bytes, then 9 of date and 12 of name. Numbers go low byte
// first on any machine, so 7 becomes 07 00.
void versionRecordBytes(const VersionRecord* v, uint8_t out[kVersionRecordBytes]) {
    const uint16_t nums[3] = {v->major, v->minor, v->patch};
    for (int i = 0; i < 3; ++i) {
        out[2 * i] = static_cast<uint8_t>(nums[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(nums[i] >> 8);
    }
    std::memcpy(out + 6, v->date, 9);
    std::memcpy(out + 15, v->name, 12);
}

}  // namespace vlr
