// The chunk registry; see chunkreg.h.
#include "core/scene/files/chunkreg.h"
