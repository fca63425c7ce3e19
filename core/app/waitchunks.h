// The chunks and after-load steps of the subsystems that are not built
// yet: their stand-ins keep the chunks as they stand. A subsystem's own
// change moves its lines out of here into its own start-up.
#pragma once

void appRegisterWaitingChunks();
