// Font-file look-up through the type-manager bridge. The bridge binding is
// not part of the interpreter yet, so every look-up answers "not found" and
// a font name that is not a readable file gives undefinedfilename.
#include "core/postscript/ps_internal.h"

int32_t psFindFontFile(const char*, char*, size_t) {
    return 0;
}
