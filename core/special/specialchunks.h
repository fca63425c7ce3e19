// The chunks and after-load steps of the special objects (metaballs and
// PlastiForm), registered with the chunk registry at start-up.
#pragma once

void specialRegisterChunks();
