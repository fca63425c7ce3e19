// The menu model (least form); see menubar.h.
#include "core/ui/menubar.h"

#include "core/ui/shell_internal.h"

void menuMarkDirty() {
    shellCallCountsMutable()->menuDirty += 1;
}
