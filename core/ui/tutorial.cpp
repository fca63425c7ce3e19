// Tutorial player seen from the boxes and dialogs (least form): see
// tutorial.h.
#include "core/ui/tutorial.h"

#include "core/base/err.h"

int32_t tutorialIsPlaying() {
    return 0;
}

int32_t tutorialReadOpenFileName(uint16_t* atom) {
    if (atom) *atom = 0;
    return errNotFound;
}

int32_t tutorialReadFileName(char* buffer, int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    return errNotFound;
}

void tutorialRecordFileName(const char* name) {
    (void)name;
}

int32_t tutorialPlay(const char*) {
    return -1;
}
int32_t tutorialPlayChosen() {
    return 0;
}
void tutorialRecordText() {}
void tutorialRecordState(uint16_t, uint16_t) {}
void tutorialToolGuide(uint16_t, uint16_t) {}
