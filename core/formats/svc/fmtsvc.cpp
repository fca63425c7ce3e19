// Least forms of the services of the PostScript import; see fmtsvc.h.
// Weak, so the subsystems' own definitions take their place.
#include "core/formats/svc/fmtsvc.h"

#include "core/base/err.h"
#include "core/formats/formats.h"

#define VLX_WEAK __attribute__((weak))

