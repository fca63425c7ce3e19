// The 3D sound panel; see soundpanel.h. The emitter is the current
// object's first child of class 41. Volume is in percent, the two ranges
// in tenths; the panel's bit 1 of state 524 is "playing", bit 2 "looping".
#include "core/base/stateids.h"
#include "core/VRML/soundpanel.h"

#include <cstdio>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/io/fsutil.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/sound.h"

namespace {

constexpr int16_t kGroupButton = 522;
constexpr int16_t kChosenName = 523;
constexpr int16_t kPlayBits = 524;
constexpr int16_t kVolume = 525;
constexpr int16_t kConstantRange = 526;
constexpr int16_t kDropRange = 527;
constexpr int16_t kAttachRemove = 528;
constexpr int16_t kFileText = 529;
constexpr uint16_t kSoundGroupBit = 0x40;  // state 13
constexpr uint16_t kPlaying = 0x1;
constexpr uint16_t kLooping = 0x2;

SoundNode* emitterOf(void* obj) {
    return obj ? static_cast<SoundNode*>(nodeFindChild(obj, kClassSound)) : nullptr;
}

void store(int16_t state, uint16_t value) {
    (void)svSet(state, value);
}

// Atom 0, or an atom without text, gives an empty file name. A longer text is cut to the size of
// the field and still terminated.
void setFile(SoundNode* s, uint16_t atom) {
    const char* text = atom ? atomGetString(atom) : nullptr;
    std::snprintf(s->soundFile, sizeof s->soundFile, "%s", text ? text : "");
}

// The state owns one atom, so the old one is released before it is replaced; null or empty text
// stores 0. The text must not belong to the old atom, since that is released before the new text
// is interned.
void setAtom(int16_t state, const char* text) {
    const AtomHandle old = svGet(state);
    if (old) atomRelease(old);
    store(state, text && *text ? atomIntern(text) : 0);
}

// Builds an emitter from the panel's current states, so values set while the object had none take
// effect here. Volume 100 becomes intensity 1.0, and range 40 becomes 4.0 both front and back.
void attach(void* cur) {
    void* node = nullptr;
    if (soundNodeCreate(&node, kSoundEmitter) < 0 || !node) return;
    auto* s = static_cast<SoundNode*>(node);
    setFile(s, svGet(kFileText));
    s->intensity = svGet(kVolume) * 0.01f;
    s->minBack = s->minFront = svGet(kConstantRange) * 0.1f;
    s->maxBack = s->maxFront = svGet(kDropRange) * 0.1f;
    const uint16_t bits = svGet(kPlayBits);
    // The node's flags mean the opposite of the panel's bits: a clear playing bit sets kSoundOff,
    // and a clear looping bit sets kSoundOnce.
    if (!(bits & kPlaying)) s->soundFlags |= kSoundOff;
    if (!(bits & kLooping)) s->soundFlags |= kSoundOnce;
    // Until it is attached the node belongs to this function, so a failure must delete it here.
    if (nodeAttachChild(cur, s) < 0) {
        (void)nodeDeleteTree(s);
        return;
    }
    (void)soundNodePlay(s, 0);
}

void handler(uint16_t state, uint16_t value, uint16_t) {
    soundPanelCommand(state, value);
}

}  // namespace

void soundPanelCommand(uint16_t state, uint16_t value) {
    void* cur = selGetCurrobj();
    // The emitter is looked up again on every command, so no pointer to it is kept across a change
    // of selection or a removal.
    SoundNode* s = emitterOf(cur);
    switch (state) {
        case kGroupButton:
            // The bit is added to the value already there, which keeps the other groups' bits.
            store(kStateInfogroups6, svGet(kStateInfogroups6) | kSoundGroupBit);
            return;
        case kChosenName:
            store(kChosenName, value);
            return;
        case kPlayBits: {
            // Without an emitter the new bits are not even stored, unlike volume, ranges and file,
            // which are kept for a later attach.
            if (!s) return;
            if (value & kPlaying)
                s->soundFlags &= ~kSoundOff;
            else
                s->soundFlags |= kSoundOff;
            // This tests the flag as just updated. Value 2 sets kSoundOff and then clears
            // kSoundOnce; value 3 clears kSoundOff and leaves kSoundOnce alone.
            if (s->soundFlags & kSoundOff) {
                if (value & kLooping)
                    s->soundFlags &= ~kSoundOnce;
                else
                    s->soundFlags |= kSoundOnce;
            }
            // While a sound plays its looping button cannot be switched.
            if (!((svGet(kPlayBits) & kPlaying) && (value & kPlaying))) store(kPlayBits, value);
            (void)soundNodePlay(s, 0);
            return;
        }
        case kVolume:
            store(kVolume, value);
            if (s) {
                s->intensity = value * 0.01f;
                (void)soundNodePlay(s, 0);
            }
            return;
        case kConstantRange:
            store(kConstantRange, value);
            if (s) {
                s->minBack = s->minFront = value * 0.1f;
                (void)soundNodePlay(s, 0);
            }
            return;
        case kDropRange:
            store(kDropRange, value);
            if (s) {
                s->maxBack = s->maxFront = value * 0.1f;
                (void)soundNodePlay(s, 0);
            }
            return;
        case kAttachRemove:
            // Both tests use the emitter found on entry. Value 3 therefore attaches one to an
            // object that has none without deleting it again, and only deletes where one exists.
            if ((value & 1) && cur && !s) attach(cur);
            if ((value & 2) && s) (void)nodeDeleteTree(s);
            return;
        case kFileText:
            store(kFileText, value);
            if (s) {
                // The value is an atom here, not a number. This is the one change that passes 1 to
                // soundNodePlay.
                setFile(s, value);
                (void)soundNodePlay(s, 1);
            }
            return;
        default:
            return;
    }
}

void soundPanelFromObject() {
    void* cur = selGetCurrobj();
    // With nothing selected the panel keeps what it shows.
    if (!cur) return;
    SoundNode* s = emitterOf(cur);
    if (!s) {
        // These are panel units: full volume, a constant range of 4.0 and a drop range of 50.0.
        store(kPlayBits, kPlaying | kLooping);
        setAtom(kChosenName, nullptr);
        setAtom(kFileText, nullptr);
        store(kVolume, 100);
        store(kConstantRange, 40);
        store(kDropRange, 500);
        return;
    }
    // The casts drop the fraction, so an intensity of 0.756 shows as 75.
    store(kVolume, static_cast<uint16_t>(static_cast<int32_t>(s->intensity * 100)));
    // Only the back distances are shown. Front distances that differ stay unseen until a range
    // command sets both to one value.
    store(kConstantRange, static_cast<uint16_t>(static_cast<int32_t>(s->minBack * 10)));
    store(kDropRange, static_cast<uint16_t>(static_cast<int32_t>(s->maxBack * 10)));
    uint16_t bits = 0;
    if (!(s->soundFlags & kSoundOff)) bits |= kPlaying;
    if (!(s->soundFlags & kSoundOnce)) bits |= kLooping;
    store(kPlayBits, bits);
    char drive[8], dir[kSoundFileSize], name[kSoundFileSize], ext[kSoundFileSize];
    fsSplitPath(s->soundFile, drive, dir, name, ext);
    // The chosen name is the bare file name, while the file text keeps the whole path that setFile
    // needs.
    setAtom(kChosenName, name);
    setAtom(kFileText, s->soundFile);
}

void soundPanelRegisterStateHandlers() {
    (void)stateRegisterHandler(kGroupButton, kFileText, handler);
}
