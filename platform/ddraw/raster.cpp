// Drawing executes through OpenGL. Each device has an off-screen frame of
// its target's size (colour and depth) in the program's one EGL context.
// The surfaces' own pixels and the frame are kept in step lazily: an
// execute first draws into the frame what the processor wrote into the
// target or its z-buffer since the last execute; any later processor access
// to them (lock, copy, clear) first reads the frame back. Frames are drawn
// top row first, as the surfaces are: the projection turns y over.
//
// Vertices are already transformed and lit: x, y in pixels (pixel centres
// on whole numbers), depth 0-1, colour with alpha. Render states used:
// texture handle, blend enable with source alpha / inverse source alpha,
// z enable, z write, z function, shade mode (flat takes the first vertex's
// colour), fill mode, texture filter; textures modulate the vertex colour;
// a texture with a source colour key is transparent where the key matches.
#include "platform/ddraw/ddraw_internal.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "platform/gl/glframe.h"

namespace ddraw {
namespace {

struct GlVertex {
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};

Device* gBound = nullptr;  // the device whose frame is bound and set up

void toRgbaRows(const Surface* s, std::vector<uint8_t>& out) {
    // Bottom row first, as OpenGL takes them.
    out.resize(static_cast<size_t>(s->width) * s->height * 4);
    for (int32_t y = 0; y < s->height; ++y) {
        uint8_t* row = &out[static_cast<size_t>(s->height - 1 - y) * s->width * 4];
        for (int32_t x = 0; x < s->width; ++x) pixelRead(s, x, y, row + x * 4);
    }
}

void uploadColour(Surface* t) {
    std::vector<uint8_t> rgba;
    toRgbaRows(t, rgba);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glWindowPos2i(0, 0);
    glDrawPixels(t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void uploadDepth(Surface* z) {
    const bool wide = z->format.zBits > 16;
    const size_t n = wide ? 4 : 2;
    std::vector<uint8_t> rows(static_cast<size_t>(z->width) * z->height * n);
    for (int32_t y = 0; y < z->height; ++y)
        std::memcpy(&rows[static_cast<size_t>(z->height - 1 - y) * z->width * n],
                    &z->bits[static_cast<size_t>(y) * z->pitch], z->width * n);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glWindowPos2i(0, 0);
    glDrawPixels(z->width, z->height, GL_DEPTH_COMPONENT, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                 rows.data());
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void downloadColour(Surface* t, GlFrame* frame) {
    std::vector<uint32_t> bgra(static_cast<size_t>(t->width) * t->height);
    glFrameRead(frame, bgra.data());  // bottom row first, blue in the low byte
    const bool plain32 = t->format.bits == 32 && t->format.red == 0xFF0000 &&
                         t->format.green == 0xFF00 && t->format.blue == 0xFF && !t->format.alpha;
    for (int32_t y = 0; y < t->height; ++y) {
        const uint32_t* row = &bgra[static_cast<size_t>(t->height - 1 - y) * t->width];
        if (plain32) {
            std::memcpy(&t->bits[static_cast<size_t>(y) * t->pitch], row, t->width * 4u);
            continue;
        }
        for (int32_t x = 0; x < t->width; ++x) {
            const uint8_t px[4] = {static_cast<uint8_t>(row[x] >> 16), static_cast<uint8_t>(row[x] >> 8),
                                   static_cast<uint8_t>(row[x]), static_cast<uint8_t>(row[x] >> 24)};
            pixelWrite(t, x, y, px);
        }
    }
}

void downloadDepth(Surface* z, GlFrame* frame) {
    const bool wide = z->format.zBits > 16;
    const size_t n = wide ? 4 : 2;
    std::vector<uint8_t> rows(static_cast<size_t>(z->width) * z->height * n);
    (void)glFrameBind(frame, glFrameWidth(frame), glFrameHeight(frame));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, z->width, z->height, GL_DEPTH_COMPONENT,
                 wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, rows.data());
    for (int32_t y = 0; y < z->height; ++y)
        std::memcpy(&z->bits[static_cast<size_t>(y) * z->pitch],
                    &rows[static_cast<size_t>(z->height - 1 - y) * z->width * n], z->width * n);
}

// Binds the device's frame with the projection of screen pixels.
bool bind(Device* d) {
    Surface* t = d->target;
    if (glFrameBind(d->frame, t->width, t->height) != 0) return false;
    if (gBound != d) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, t->width, t->height, 0, 0, 1);  // depth = -z
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.5f, 0.5f, 0);  // pixel centres on whole numbers
        gBound = d;
    }
    return true;
}

GLuint textureOf(Surface* s, bool linear) {
    if (!s->glTexture || s->bitsNewer) {
        std::vector<uint8_t> rgba(static_cast<size_t>(s->width) * s->height * 4);
        for (int32_t y = 0; y < s->height; ++y)
            for (int32_t x = 0; x < s->width; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * s->width + x) * 4];
                pixelRead(s, x, y, p);
                if (s->colorKeySet) {
                    const uint32_t v = (p[0] << 16) | (p[1] << 8) | p[2];
                    const bool black = s->colorKey.dwColorSpaceLowValue == 0 &&
                                       s->colorKey.dwColorSpaceHighValue == 0;
                    if (black && v == 0) p[3] = 0;
                }
            }
        if (!s->glTexture) glGenTextures(1, &s->glTexture);
        glBindTexture(GL_TEXTURE_2D, s->glTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s->width, s->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        s->bitsNewer = 0;
    }
    glBindTexture(GL_TEXTURE_2D, s->glTexture);
    const GLint f = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return s->glTexture;
}

// Sets the render states for one draw; textured: take the texture state.
void applyStates(Device* d, bool textured) {
    const DWORD* st = d->states;
    if (st[D3DRENDERSTATE_ZENABLE]) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(st[D3DRENDERSTATE_ZFUNC] == D3DCMP_LESSEQUAL ? GL_LEQUAL : GL_LESS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(st[D3DRENDERSTATE_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (st[D3DRENDERSTATE_BLENDENABLE]) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glShadeModel(st[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPolygonMode(GL_FRONT_AND_BACK, st[D3DRENDERSTATE_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    glDisable(GL_CULL_FACE);
    Surface* tex = textured ? surfaceByHandle(st[D3DRENDERSTATE_TEXTUREHANDLE]) : nullptr;
    if (tex) {
        glEnable(GL_TEXTURE_2D);
        (void)textureOf(tex, st[D3DRENDERSTATE_TEXTUREMAG] == D3DFILTER_LINEAR);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        if (tex->colorKeySet) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
    } else {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
    }
}

void drawArrays(GLenum mode, const std::vector<GlVertex>& vs) {
    if (vs.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(GlVertex), &vs[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), vs[0].rgba);
    glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), &vs[0].u);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vs.size()));
}

GlVertex glVertex(const D3DTLVERTEX& v) {
    return {v.sx, v.sy, -v.sz,
            {static_cast<uint8_t>(v.color >> 16), static_cast<uint8_t>(v.color >> 8),
             static_cast<uint8_t>(v.color), static_cast<uint8_t>(v.color >> 24)},
            v.tu, v.tv};
}

}  // namespace

HRESULT rasterOpen(Device* d) {
    char why[160];
    if (glDeviceOpen(why, sizeof why) != 0) return DDERR_GENERIC;
    d->frame = glFrameCreate(d->target->width, d->target->height);
    if (!d->frame) return DDERR_OUTOFMEMORY;
    d->target->bitsNewer = 1;
    if (d->target->zBuffer) d->target->zBuffer->bitsNewer = 1;
    return D3D_OK;
}

void rasterClose(Device* d) {
    if (gBound == d) gBound = nullptr;
    if (d->target->device == d) surfaceSync(d->target);
    glFrameFree(d->frame);
    d->frame = nullptr;
}

HRESULT rasterBegin(Device* d) {
    Surface* t = d->target;
    if (!d->frame || !bind(d)) return DDERR_GENERIC;
    if (t->bitsNewer) {
        uploadColour(t);
        t->bitsNewer = 0;
    }
    if (Surface* z = t->zBuffer; z && z->bitsNewer) {
        uploadDepth(z);
        z->bitsNewer = 0;
    }
    return D3D_OK;
}

void surfaceSync(Surface* s) {
    if (!s->frameNewer) return;
    s->frameNewer = 0;
    Device* d = s->device;  // a target's device, or the device its z-buffer serves
    if (!d || !d->frame) return;
    gBound = nullptr;
    if (s->format.zBits)
        downloadDepth(s, d->frame);
    else
        downloadColour(s, d->frame);
}

void surfaceWritten(Surface* s) {
    s->bitsNewer = 1;
}

void textureForget(Surface* s) {
    if (s->glTexture) {
        char why[8];
        if (glDeviceOpen(why, sizeof why) == 0) glDeleteTextures(1, &s->glTexture);
        s->glTexture = 0;
    }
}

void rasterTriangles(Device* d, const D3DTRIANGLE* tris, size_t count) {
    applyStates(d, true);
    std::vector<GlVertex> vs;
    vs.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
        for (WORD k : {tris[i].v1, tris[i].v2, tris[i].v3}) vs.push_back(glVertex(d->vertices[k]));
    drawArrays(GL_TRIANGLES, vs);
}

void rasterLines(Device* d, const D3DLINE* lines, size_t count) {
    applyStates(d, false);
    std::vector<GlVertex> vs;
    vs.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
        for (WORD k : {lines[i].v1, lines[i].v2}) {
            GlVertex g = glVertex(d->vertices[k]);
            g.rgba[3] = 255;  // line colours carry no alpha
            vs.push_back(g);
        }
    drawArrays(GL_LINES, vs);
}

void rasterPoints(Device* d, const D3DPOINT* points, size_t count) {
    applyStates(d, false);
    std::vector<GlVertex> vs;
    for (size_t i = 0; i < count; ++i)
        for (WORD k = 0; k < points[i].wCount; ++k) {
            GlVertex g = glVertex(d->vertices[points[i].wFirst + k]);
            g.rgba[3] = 255;
            vs.push_back(g);
        }
    drawArrays(GL_POINTS, vs);
}

}  // namespace ddraw
