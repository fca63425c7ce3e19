// The light's description for the renderer: the kind word, then key=value
// pairs, positions and directions in the order x, z, y (the renderer's
// second axis is the scene's z). One text per light, each ended by a NUL,
// so that a caller packs the whole chain one text after the other.
#include <cstdio>
#include <cstring>

#include "core/scene/nodes/light.h"

namespace {
constexpr double kDeg = 57.29577951307855;

// Appends formatted text at *p; the caller's buffer is sized for the chain.
template <class... A>
void put(char** p, const char* format, A... args) {
    int n = std::sprintf(*p, format, args...);
    if (n > 0) *p += n;
}
}  // namespace

char* lightFormatRenderAttrs(void* light, char* out, int32_t shadows, int32_t width, int32_t height,
                             float scale) {
    LightNode* l = static_cast<LightNode*>(light);
    char* p = out;
    *p = 0;
    int32_t xRes, yRes;
    int16_t r = l->resolution;
    if (r & 1) {
        r = static_cast<int16_t>(r & ~1);
        int32_t shift = r == 128 ? 2 : (r == 512 ? 0 : 1);
        xRes = static_cast<int16_t>(width) >> shift;
        yRes = static_cast<int16_t>(height) >> shift;
    } else {
        xRes = yRes = r;
    }
    if (!(l->shadowBits & 1)) shadows = 0;
    const float* a = l->head.axes;
    switch (l->kind) {
        case kLightInfinite:
            put(&p, "%s", "infinite");
            break;
        case kLightLocal:
            put(&p, "%s", "local");
            break;
        case kLightSpot:
            put(&p, "%s", "spot");
            break;
        default:
            break;
    }
    const double k = static_cast<double>(l->intensity) / 255.0;
    put(&p, " color=%g,%g,%g", l->color[0] * k, l->color[1] * k, l->color[2] * k);
    if (l->kind != kLightInfinite) {
        put(&p, " position=%g,%g,%g", double(a[0]), double(a[2]), double(a[1]));
        if (l->falloff == 1) put(&p, " falloff=0,%g,0", 0.001 / scale);
        if (l->falloff == 2) put(&p, " falloff=0,0,%g", 0.000001 / scale);
    }
    if (l->kind != kLightLocal) {
        const float* z = a + 9;
        if (l->kind == kLightInfinite) {
            put(&p, " direction=%g,%g,%g", -double(z[0]), -double(z[2]), -double(z[1]));
        } else {
            put(&p, " direction=%g,%g,%g", double(z[0]), double(z[2]), double(z[1]));
        }
    }
    if (l->kind == kLightSpot) {
        put(&p, " inner=%g outer=%g", double(l->cone) * double(l->innerFraction) * kDeg,
            double(l->cone) * kDeg);
    }
    if (shadows) {
        if (l->shadowMode == kShadowRaytraced) {
            put(&p, "%s", " flags=32");
        } else if (l->shadowMode == kShadowFileMap || l->shadowMode == kShadowMemoryMap) {
            char name[300];
            if (l->kind == kLightLocal) {
                put(&p, " xRes=%d yRes=%d", xRes / 2, yRes / 2);
                for (int32_t face = 0; face < 5; ++face) {
                    lightShadowMapName(light, name, sizeof name, face);
                    put(&p, " sMapName%d=%s", face, name);
                }
                lightShadowMapName(light, name, sizeof name, 5);
                put(&p, " sMapName5=%s flags=", name);
            } else {
                put(&p, " xRes=%d yRes=%d", xRes, yRes);
                lightShadowMapName(light, name, sizeof name, 0);
                put(&p, " sMapName=%s flags=", name);
            }
            put(&p, "%s", l->shadowMode == kShadowMemoryMap ? "10" : "2");
            if (l->sharpness == 1) put(&p, "%s", " resFactor=4 numSamples=16");
            if (l->sharpness == 3) put(&p, "%s", " resFactor=2 numSamples=6");
        }
    }
    *p++ = 0;
    return p;
}
