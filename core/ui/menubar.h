// The menu model as the state store sees it.
#pragma once

// Marks the menu model for redrawing.
void menuMarkDirty();
