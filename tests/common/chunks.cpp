// Registers every area's chunk handlers, after-load steps and let-go hooks
// before a test, fuzz or bench program's main runs, as the real program's
// start-up does, so programs that read and write scene files without
// starting the program read them as it does. A program that then runs the
// real start-up registers the same again (a no-op).
#include "core/app/seams.h"

namespace {

int registerChunks() {
    appRegisterChunks();
    return 0;
}

[[maybe_unused]] const int gChunksRegistered = registerChunks();

}  // namespace
