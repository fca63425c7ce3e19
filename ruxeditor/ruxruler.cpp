// The time ruler's markers, clicks and drags.
#include "ruxeditor/ruxruler.h"

#include <cmath>

// Keeps the numbers readable: zoom 3 puts them 20 frames or 60 pixels apart, zoom 4 10 frames or
// 40 pixels.
int CRulerBar::labelStep(int zoom) {
    if (zoom <= 1) return 40;
    if (zoom <= 3) return 20;
    if (zoom <= 6) return 10;
    if (zoom <= 14) return 6;
    if (zoom <= 24) return 2;
    return 1;
}

void CRulerBar::layout() {
    CRuxEditDoc* d = doc();
    const int z = int(d->zoom);
    // In the order of the Marker enum, which indexes m_sprites.
    const int frames[3] = {d->curFrame, d->endFrame, d->startFrame};
    for (int i = 0; i < 3; ++i) {
        m_sprites[i].low = 0;
        m_sprites[i].high = d->rulerLength;
        m_sprites[i].moveTo(frames[i] * z);
    }
    d->lengthFrames = d->rulerLength / z;
    if (m_hWnd) Invalidate();
}

// The strict comparisons keep the end marker after the start marker; a click that would cross them
// moves nothing.
void CRulerBar::clickAt(int x, bool ctrl, bool shift) {
    CRuxEditDoc* d = doc();
    const int frame = d->pixelToFrame(d->snapPixel(x) - d->hScroll);
    const int px = frame * int(d->zoom);
    if (ctrl) {
        if (frame > d->startFrame) m_sprites[kEnd].moveTo(px);
    } else if (shift) {
        if (frame < d->endFrame) m_sprites[kStart].moveTo(px);
    } else {
        m_sprites[kCurrent].moveTo(px);
    }
    commit();
}

void CRulerBar::dragTo(Marker m, int x) {
    CRuxEditDoc* d = doc();
    m_sprites[m].moveTo(d->snapPixel(x) + d->hScroll - CRuxEditDoc::kOrigin);
    // The end and start markers reach the document only through commit().
    if (m != kCurrent) return;
    const int frame = int(std::floor(float(m_sprites[m].x) / d->zoom + 0.5f));
    // Movement within one frame does not set the scene's time again.
    if (frame != d->curFrame) {
        d->curFrame = frame;
        vlxAnimSetActiveTime(float(frame));
    }
}

void CRulerBar::commit() {
    CRuxEditDoc* d = doc();
    // Rounds to the nearest frame: at zoom 3, x 10 gives frame 3 and x 11 frame 4.
    auto frameOf = [&](const RuxSprite& s) { return int(std::floor(float(s.x) / d->zoom + 0.5f)); };
    d->startFrame = frameOf(m_sprites[kStart]);
    d->endFrame = frameOf(m_sprites[kEnd]);
    d->curFrame = frameOf(m_sprites[kCurrent]);
    d->lengthFrames = d->rulerLength / int(d->zoom);
    d->status[0] = d->curFrame;
    d->status[1] = 0;
    d->commitFromRuler();
}
