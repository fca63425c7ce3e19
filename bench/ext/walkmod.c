/* An extension module for the walk benchmark, in plain C against vlxapi.h
 * only: it counts the scene's objects through the walk exports. */
#include "vlxapi.h"

static int countTree(vlxSOBJ* obj) {
    int n = 0;
    vlxSOBJ* c;
    for (c = vlxSobjGetFirstChild(obj); c; c = vlxSobjGetNext(c)) n += 1 + countTree(c);
    return n;
}

int walkmodCount(void) {
    return countTree((vlxSOBJ*)vlxGetScene());
}

int vlxGetData(vlxEXTENSION_DATA* data, int extension) {
    (void)data, (void)extension;
    return 0;
}
int vlxOnLeftClick(void) {
    return 1;
}
void vlxDeactivate(void) {}
void vlxOnRightClick(void) {}
