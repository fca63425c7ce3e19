// Render status mapping: a table of {library code, program code} pairs,
// searched in order; a code missing from it is shown to the user with the
// library's own text. The callback and the mapping load their titles from
// the string table and show task-modal boxes, which leave the render as it
// was.
#include "core/renderfront/rstatus.h"

#include <iterator>

#include "core/base/err.h"
#include "core/base/shell.h"

namespace {

struct StatusPair {
    uint16_t library;
    int16_t program;
};

constexpr StatusPair kStatusTable[] = {
    {0, 0},
    {vlr::rsNotSupported, errNotImplemented},
    {vlr::rsInfoMissing, errBadInput},
    {vlr::rsNoMemory, errNoMemory},
    {vlr::rsInvalidArgument, errBadInput},
    {vlr::rsStubbedOut, errNotImplemented},
    {vlr::rsNoSpans, errNoMemory},
    {vlr::rsNoEdgeTrackers, errNoMemory},
    {vlr::rsNoYsortElements, errNoMemory},
    {vlr::rsNoPassiveEdges, errNoMemory},
    {vlr::rsNoInstanceMarkers, errNoMemory},
    {vlr::rsNoYsortMarkers, errNoMemory},
    {vlr::rsOpenError, errOpenFile},
    {vlr::rsCreateError, errCreateFile},
    {vlr::rsWriteError, errWrite},
    {vlr::rsReadError, errRead},
    {vlr::rsCloseError, errCloseFile},
    {vlr::rsSeekError, errSeek},
    {vlr::rsFailure, errGeneric},
    {vlr::rsFormatNotSupported, errBadFormat},
    {vlr::rsBadFile, errBadInput},
    {vlr::rsDatatypeNotSupported, errBadInput},
    {vlr::rsCantDetermineFormat, errBadFormat},
};
static_assert(std::size(kStatusTable) == 23);

constexpr uint32_t kUnrecognizedTitle = 5016;    // "Vistor Unrecognized Error"
constexpr uint32_t kRenderingErrorTitle = 5017;  // "Rendering Error"
constexpr int32_t kTitleSize = 50;

// The table entry of a code, or null.
const StatusPair* findStatus(uint32_t status) {
    const auto code = static_cast<int16_t>(status & 0xFFFFu);
    for (const StatusPair& p : kStatusTable)
        if (static_cast<int16_t>(p.library) == code) return &p;
    return nullptr;
}

void showStatus(uint32_t titleId, uint32_t status, uint32_t detail) {
    char title[kTitleSize];
    char text[vlr::kStatusTextSize];
    (void)resLoadString(titleId, title, sizeof title);
    vlr::formatStatusText(status, detail, text, sizeof text);
    (void)msgBoxInfoFmt(title, "%s", text);
}

}  // namespace

int32_t renderMapStatus(uint32_t status) {
    if (const StatusPair* p = findStatus(status)) return p->program;
    showStatus(kUnrecognizedTitle, status, 0);
    return errGeneric;
}

int renderErrorCallback(vlr::RenderStatus status, uint32_t detail) {
    switch (vlr::statusCode(status)) {
        case vlr::rsDegenerateGeometry:
        case vlr::rsNonPlanarGeometry:
        case vlr::rsInvalidVector:
            return 0;
        default:
            showStatus(kRenderingErrorTitle, status, detail);
            return 1;
    }
}

int32_t renderStatusResult(uint32_t status) {
    if (status == 0) return 0;
    if (status & vlr::rsErrorCallbackAbort) return errReported;
    if (findStatus(status) == nullptr) {
        (void)renderMapStatus(status);
        return errReported;
    }
    return renderMapStatus(status);
}
