// The no-op "_E", registered with the dictionary set-up. The graphics
// operators themselves are registered by ops_path.cpp and ops_gstate.cpp.
#include "core/postscript/ps_internal.h"

namespace {
void opE() {}
}  // namespace

void psRegisterE() {
    psRegisterOperator(opE, "_E");
}
