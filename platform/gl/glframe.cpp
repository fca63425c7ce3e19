// The EGL device and its off-screen frame buffers (see glframe.h).
#include "platform/gl/glframe.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sched.h>

struct GlFrame {
    GLuint fbo = 0, colour = 0, depth = 0;
    int32_t width = 0, height = 0;
};

namespace {
constexpr int32_t kMaxSide = 8192;

struct Device {
    bool tried = false;
    bool missing = false;  // tests
    int32_t result = -1;
    char why[160] = "";
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool pbuffer = false;  // contexts need a one-pixel surface
    char renderer[128] = "";
} gDevice;

// The device's context of the calling thread: the thread that opened the
// device has the first one; another thread makes its own on first use.
struct ThreadContext {
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};
thread_local ThreadContext tContext;

bool fail(const char* text) {
    std::snprintf(gDevice.why, sizeof gDevice.why, "%s", text);
    return false;
}

EGLDisplay surfacelessDisplay() {
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!ext || !std::strstr(ext, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
    auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    return get ? get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
               : EGL_NO_DISPLAY;
}

// Chooses a desktop OpenGL configuration; with pbuffer set, one that can
// make a pbuffer surface.
bool chooseConfig(EGLDisplay d, bool pbuffer, EGLConfig* out) {
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                            pbuffer ? EGL_PBUFFER_BIT : 0, EGL_NONE};
    EGLint n = 0;
    return eglChooseConfig(d, attrs, out, 1, &n) && n > 0;
}

// A context (and its surface where one is needed) made current on the
// calling thread, or a failure with its reason.
bool threadContext(EGLDisplay d, EGLConfig config, bool pbuffer) {
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL has no desktop OpenGL");
    EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
    if (c == EGL_NO_CONTEXT) return fail("no EGL context for OpenGL");
    EGLSurface s = EGL_NO_SURFACE;
    if (pbuffer) {
        const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        s = eglCreatePbufferSurface(d, config, size);
        if (s == EGL_NO_SURFACE) {
            eglDestroyContext(d, c);
            return fail("no EGL pbuffer surface");
        }
    }
    if (!eglMakeCurrent(d, s, s, c)) {
        if (s != EGL_NO_SURFACE) eglDestroySurface(d, s);
        eglDestroyContext(d, c);
        return fail("the EGL context cannot be made current");
    }
    tContext = ThreadContext{c, s};
    return true;
}

bool makeContext(EGLDisplay d, bool pbuffer) {
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) return fail("EGL display cannot be initialised");
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL has no desktop OpenGL");
    EGLConfig config = nullptr;
    if (!chooseConfig(d, pbuffer, &config)) return fail("no EGL configuration for OpenGL");
    if (!threadContext(d, config, pbuffer)) return false;
    gDevice.display = d;
    gDevice.config = config;
    gDevice.pbuffer = pbuffer;
    return true;
}

// The software rasteriser's threads (read as the device opens): one for
// each core that is free then, the machine's load taken off the cores this
// process may run on, and at least four (fewer make the end of a frame
// wait). A loaded machine gains nothing from more threads than it has cores
// to run them, and each costs time of its own every frame. A count the
// environment gives is left as it is.
void chooseRasterThreads() {
    if (std::getenv("LP_NUM_THREADS")) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    double load = 0;
    if (getloadavg(&load, 1) != 1 || !(load >= 0)) load = 0;
    const int free = cores - int(std::min(std::ceil(load), double(cores)));
    const int threads = std::clamp(free, std::min(4, cores), cores);
    char text[16];
    std::snprintf(text, sizeof text, "%d", threads);
    setenv("LP_NUM_THREADS", text, 0);
}

bool openDevice() {
    chooseRasterThreads();
    if (EGLDisplay d = surfacelessDisplay(); d != EGL_NO_DISPLAY && makeContext(d, false))
        return true;
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d == EGL_NO_DISPLAY) return fail("no EGL display (surfaceless or default)");
    return makeContext(d, true);
}

// The calling thread's context of the device made current (a no-op while
// it already is: other code of the program may have made another current).
bool current() {
    if (gDevice.result != 0) return false;
    if (tContext.context == EGL_NO_CONTEXT)
        return threadContext(gDevice.display, gDevice.config, gDevice.pbuffer);
    if (eglGetCurrentContext() == tContext.context) return true;
    return eglMakeCurrent(gDevice.display, tContext.surface, tContext.surface, tContext.context);
}

void allocate(GlFrame* f, int32_t width, int32_t height) {
    glBindRenderbuffer(GL_RENDERBUFFER, f->colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, f->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, f->fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f->colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f->depth);
    f->width = width;
    f->height = height;
}
}  // namespace

int32_t glDeviceOpen(char* why, size_t size) {
    if (gDevice.missing) {
        if (why && size) std::snprintf(why, size, "no EGL device (switched off)");
        return -1;
    }
    if (!gDevice.tried) {
        gDevice.tried = true;
        gDevice.result = openDevice() ? 0 : -1;
        if (gDevice.result == 0) {
            const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            std::snprintf(gDevice.renderer, sizeof gDevice.renderer, "%s", r ? r : "?");
            std::fprintf(stderr, "OpenGL renderer: %s\n", gDevice.renderer);
        } else {
            std::fprintf(stderr, "OpenGL: %s\n", gDevice.why);
        }
    }
    if (why && size) std::snprintf(why, size, "%s", gDevice.why);
    return gDevice.result;
}

const char* glDeviceRenderer() {
    return gDevice.renderer;
}

void glDeviceSetMissing(bool missing) {
    gDevice.missing = missing;
}

GlFrame* glFrameCreate(int32_t width, int32_t height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width > kMaxSide || height > kMaxSide) return nullptr;
    if (glDeviceOpen(nullptr, 0) != 0 || !current()) return nullptr;
    auto* f = new (std::nothrow) GlFrame;
    if (!f) return nullptr;
    glGenFramebuffers(1, &f->fbo);
    glGenRenderbuffers(1, &f->colour);
    glGenRenderbuffers(1, &f->depth);
    allocate(f, width, height);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glFrameFree(f);
        return nullptr;
    }
    return f;
}

void glFrameFree(GlFrame* f) {
    if (!f) return;
    if (current()) {
        glDeleteFramebuffers(1, &f->fbo);
        glDeleteRenderbuffers(1, &f->colour);
        glDeleteRenderbuffers(1, &f->depth);
    }
    delete f;
}

int32_t glFrameBind(GlFrame* f, int32_t width, int32_t height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width > kMaxSide || height > kMaxSide) return -1;
    if (!current()) return -1;
    if (width != f->width || height != f->height)
        allocate(f, width, height);
    else
        glBindFramebuffer(GL_FRAMEBUFFER, f->fbo);
    glViewport(0, 0, f->width, f->height);
    return 0;
}

int32_t glFrameWidth(const GlFrame* f) {
    return f->width;
}

int32_t glFrameHeight(const GlFrame* f) {
    return f->height;
}

void glFrameRead(GlFrame* f, uint32_t* out) {
    glBindFramebuffer(GL_FRAMEBUFFER, f->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, f->width, f->height, GL_BGRA, GL_UNSIGNED_BYTE, out);
}
