// The stand-ins' hook table; see standin.h.
#include "core/standins/standin.h"

StandinHooks standinHooks = {};
