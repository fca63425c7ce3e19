// Status texts and the offer of mid-render errors to the application.
// Holds: a status that carries TERMINATE is never changed and never offered
// to the callback again, so an error is reported at most once.
#include <cstdio>
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/status.h"

namespace vlr {
namespace {

// Turns status words into readable text and decides whether an error raised during rendering stops
// the work. A status keeps its code in the low 16 bits and its category and flag bits above them,
// so one word can be looked up in kCodes and tested against kCategories. formatStatusText does
// both and builds one line from the results. errorHandler passes a status to the callback that
// contextSetErrorCallback stored, and the callback's answer either clears the error or marks it as
// terminating.
struct CodeName {
    uint16_t code;
    const char* name;
};

// statusCodeName scans this table from the start, so the numbers may have gaps, but a number
// entered twice would only ever give its first name.
constexpr CodeName kCodes[] = {
    {1, "FAILURE"},
    {2, "NOT_SUPPORTED"},
    {3, "INFO_MISSING"},
    {4, "NO_MEMORY"},
    {5, "INVALID_ARGUMENT"},
    {6, "STUBBED_OUT"},
    {41, "NO_SPANS"},
    {42, "NO_EDGE_TRACKERS"},
    {43, "NO_YSORT_ELEMENTS"},
    {44, "NO_PASSIVE_EDGES"},
    {46, "NO_INSTANCE_MARKERS"},
    {47, "NO_YSORT_MARKERS"},
    {51, "REDEFINED_GEOMETRY"},
    {90, "BAD_BUCKET"},
    {91, "EDGE_MISMATCH"},
    {94, "UNKNOWN_SHADER"},
    {95, "NONZERO_REF"},
    {96, "BAD_NUM_VARS"},
    {97, "DEGENERATE_GEOMETRY"},
    {98, "NON_PLANAR_GEOMETRY"},
    {99, "SURFACE_NORMALS_REQUIRED"},
    {100, "OPEN_ERROR"},
    {101, "CREATE_ERROR"},
    {102, "WRITE_ERROR"},
    {103, "READ_ERROR"},
    {104, "CLOSE_ERROR"},
    {105, "UNLINK_ERROR"},
    {106, "SEEK_ERROR"},
    {107, "BAD_BUFSIZE"},
    {110, "READ_ONLY_FIELD"},
    {119, "NO_INTRINSIC_COLOR"},
    {120, "LINK_FAILURE"},
    {121, "BAD_ATTR_OFFSET"},
    {122, "MISSING_ATTR_LIST"},
    {123, "NULL_DESCRIPTOR"},
    {124, "RETURN_TYPE_MISMATCH"},
    {125, "LIGHT_HAS_NO_DIRECTION"},
    {126, "INVALID_VECTOR"},
    {127, "INVALID_PROC_FLAG"},
    {128, "INSUFFICIENT_EXTRAS"},
    {129, "INVALID_GLOBAL_AFTER"},
    {130, "INVALID_GLOBAL_ENVIRONMENT"},
    {131, "CALLBACK_UNDEFINED"},
    {132, "CALLBACK_MISSING"},
    {133, "ROOT_EXTENT_REQUIRED"},
    {134, "DMAP_MAPPING_ERROR"},
    {140, "MATCH_PARSE_ERROR"},
    {141, "BAD_MAGIC"},
    {142, "UNSUPPORTED_FLOAT_FMT"},
    {143, "UNSUPPORTED_PAC_FMT"},
    {144, "PAC_PARSE_PREM_EOF"},
    {145, "PAC_PARSE_EOF"},
    {146, "PAC_PARSE_TOO_FEW_ARGS"},
    {147, "PAC_PARSE_ILLEGAL_DIGIT"},
    {148, "UNSUPPORTED_PRIMITIVE_PAC"},
    {150, "NO_OPEN_WINDOW"},
    {151, "BAD_HARDWARE_CONFIG"},
    {155, "INVALID_SHADOW_MAP_FILE_NAME"},
    {156, "MISSING_MAP_DATA"},
    {160, "STREAM_OPEN_FAILED"},
    {161, "STREAM_FLUSH_FAILED"},
    {162, "STREAM_COPY_FAILED"},
    {163, "STREAM_FETCH_FAILED"},
    {164, "STREAM_STORE_FAILED"},
    {170, "PRIM_UNKNOWN_TYPE"},
    {171, "PRIM_MULTIPLE_CALLS_TO_ACTIVATE"},
    {172, "PRIM_BAD_PRIMITIVE"},
    {173, "UNKNOWN_BOUND_TYPE"},
    {180, "SPATIAL_SUBDIVIDE_ADD_ERROR"},
    {181, "SPATIAL_SUBDIVIDE_RAY_ERROR"},
    {182, "SPATIAL_SUBDIVIDE_TERMINATE_RAY"},
    {183, "SPATIAL_SUBDIVIDE_INTERSECT_FOUND"},
    {190, "UNKNOWN_RAY_TYPE"},
    {191, "BAD_FILTER"},
    {192, "BAD_PROC_FLAGS"},
    {195, "UNKNOWN_RENDERER_TYPE"},
    {200, "BAD_ZDIST"},
    {201, "BAD_AOVDIST"},
    {202, "INVALID_CAMERA_UP_VECTOR"},
    {203, "INVALID_CAMERA_VIEW_VECTOR"},
    {210, "DATATYPE_NOT_SUPPORTED"},
    {211, "NUM_DIMENSIONS_NOT_SUPPORTED"},
    {212, "MEMORG_NOT_SUPPORTED"},
    {213, "SAMPLETYPE_NOT_SUPPORTED"},
    {214, "FORMAT_NOT_SUPPORTED"},
    {215, "CANT_DETERMINE_FORMAT"},
    {216, "SEQUENTIAL_READ_ONLY"},
    {217, "SEQUENTIAL_WRITE_ONLY"},
    {218, "BAD_FILE"},
    {219, "TABLE_NOT_MIPPED"},
    {220, "TABLES_DIFFERENT_SIZE"},
    {221, "CANT_CONVERT_DATA"},
    {222, "NEEDS_NOT_MEM_RESIDENT"},
    {223, "NEEDS_MEM_RESIDENT"},
    {224, "PARTIAL_SBRUN"},
    {230, "INVALID_CROP_WINDOW"},
    {330, "INVALID_FILTER_TYPE"},
    {331, "INVALID_RAY_TRACE_FILTER_TYPE"},
    {400, "OPEN_DUMP_FILE_ERROR"},
    {500, "ET_ERROR_STR_LEN"},
};
// Pins the number of entries, so a line lost or added by accident stops the build.
static_assert(sizeof(kCodes) / sizeof(kCodes[0]) == 100);

// Category bits in print order, then the two flags.
constexpr struct {
    // The mask as it sits in the full status word, not shifted down, because formatStatusText
    // tests it against the unshifted status.
    uint32_t bit;
    const char* name;
} kCategories[] = {
    {rsRenderError, "RENDER_ERROR"},    {rsAttrError, "ATTR_ERROR"},
    {rsLightError, "LIGHT_ERROR"},      {rsTableError, "TABLE_ERROR"},
    {rsGeomError, "GEOM_ERROR"},        {rsShadowError, "SHADOW_ERROR"},
    {rsPacketError, "PACKET_ERROR"},    {rsPrimitiveError, "PRIMITIVE_ERROR"},
    {rsUserDefError, "USER_DEF_ERROR"}, {rsErrorCallbackAbort, "ERROR_CALLBACK_ABORT"},
    {rsTerminate, "TERMINATE"},
};

}  // namespace

// Compares the whole argument, so category bits must be stripped first: 4 gives NO_MEMORY, while
// 0x10004 matches nothing. An unlisted number, 0 included, gives null, which the caller has to
// handle.
const char* statusCodeName(RenderStatus code) {
    for (const auto& c : kCodes)
        if (c.code == code) return c.name;
    return nullptr;
}

// Status 0x10004 splits into category 1 and code 4 and prints as RENDER_ERROR (1) and NO_MEMORY
// (4). Returns buf in every case, and leaves it untouched when it is null or size is 0.
char* formatStatusText(RenderStatus status, uint32_t /*unused*/, char* buf, size_t size) {
    if (buf == nullptr || size == 0) return buf;
    const uint32_t code = status & 0xFFFFu;
    const uint32_t category = status >> 16;  // flag bits 29 and 30 included

    char cats[256] = "";
    size_t len = 0;
    for (const auto& c : kCategories) {
        if ((status & c.bit) == 0) continue;
        // len is the offset of the terminator, so each name overwrites it and the bar appears only
        // from the second name on. snprintf returns the length it wanted to write, so the names
        // must fit or the remaining size would wrap around. All eleven joined take 146 characters
        // of the 256.
        len += static_cast<size_t>(
            std::snprintf(cats + len, sizeof cats - len, "%s%s", len ? "|" : "", c.name));
    }
    if (len == 0) std::snprintf(cats, sizeof cats, "UNKNOWN");
    const char* name = statusCodeName(code);

    char text[kStatusTextSize];
    // The line is cut to kStatusTextSize here and then to the caller's size below; both steps
    // leave a terminated string.
    std::snprintf(text, sizeof text, "Vistor error: Category: %s (%u)  Code: %s (%u)\n", cats,
                  category, name ? name : "UNKNOWN", code);
    std::snprintf(buf, size, "%s", text);
    return buf;
}

// A return of 0 means carry on. That is also the result when there is no context or no callback,
// so the error is then dropped silently. A nonzero answer from the callback adds both flags, and
// TERMINATE makes the first test return the status unchanged when callers further up pass it in
// again.
RenderStatus errorHandler(RenderStatus status, RenderContext* ctx, uint32_t arg) {
    if (status & rsTerminate) return status;
    if (ctx == nullptr || ctx->errorCallback == nullptr) return 0;
    if (ctx->errorCallback(status, arg) != 0) return status | rsErrorCallbackAbort | rsTerminate;
    return 0;
}

// Replaces the previous callback; null removes it, after which errorHandler answers 0 for any
// status without TERMINATE. ctx must not be null.
RenderStatus contextSetErrorCallback(RenderContext* ctx, ErrorCallback cb) {
    ctx->errorCallback = cb;
    return 0;
}

}  // namespace vlr
