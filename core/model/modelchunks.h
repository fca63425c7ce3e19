// The model area's chunk tags (lattices and their flags), its after-load
// steps and its part in letting the live scene go.
#pragma once

void modelRegisterChunks();
