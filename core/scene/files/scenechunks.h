// The scene area's own chunk tags and after-load steps.
#pragma once

void sceneRegisterChunks();
