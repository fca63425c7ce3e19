// 3D paint seen from the object copy command (least form): see special.h.
#include "core/special/special.h"


int32_t paint3dCollectNames(void*, void** array, int32_t* count) {
    if (array) *array = nullptr;
    if (count) *count = 0;
    return 0;
}

int32_t paint3dRenumberTiles(void*, void*, int32_t) {
    return 0;
}
