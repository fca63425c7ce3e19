// Disabled components: present only to answer STUBBED_OUT or "not
// supported", so their callers fail cleanly.
#include "core/render/stubs.h"

namespace vlr {

RenderStatus LDRenderCreate() {
    return rsStubbedOut;
}
RenderStatus RTRenderCreate() {
    return rsStubbedOut;
}
RenderStatus OBRenderCreate() {
    return rsStubbedOut;
}
RenderStatus OGLRenderCreate() {
    return rsStubbedOut;
}
RenderStatus PrimLineDraw() {
    return rsStubbedOut;
}
RenderStatus PrimOGL() {
    return rsStubbedOut;
}
RenderStatus PxfInShadows() {
    return rsStubbedOut;
}
RenderStatus RTLProc() {
    return rsStubbedOut;
}

int PxlTblExtGIFIdentify(const char*, const char*) {
    return 0;
}
RenderStatus PxlTblExtGIFSetup(Table*) {
    return rsTableError | rsNotSupported;
}
int PxlTblExtTIFFIdentify(const char*, const char*) {
    return 0;
}
RenderStatus PxlTblExtTIFFSetup(Table*) {
    return rsTableError | rsNotSupported;
}

}  // namespace vlr
