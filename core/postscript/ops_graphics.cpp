// The graphics operators' places in the operator table. The graphics
// engine (page device, graphics state, paths, fonts, images) comes later;
// until then each name is registered in its place with a body that answers
// as an operator this interpreter does not implement (unregistered), so the
// indexes of everything registered after them stay fixed. Also here: the
// no-op "_E", and the graphics-state depth that save and restore keep.
#include "core/postscript/ps_internal.h"

namespace {
void opUnimplemented() {
    psError(psErrUnregistered);
}
void opE() {}

constexpr const char* kGraphicsStateOps[] = {
    "concat",
    "concatmatrix",
    "currentblackgeneration",
    "currentcmykcolor",
    "currentcolorscreen",
    "currentcolortransfer",
    "currentdash",
    "currentflat",
    "currentgray",
    "currenthsbcolor",
    "currentlinecap",
    "currentlinejoin",
    "currentlinewidth",
    "currentmatrix",
    "currentmiterlimit",
    "currentrgbcolor",
    "currentscreen",
    "currenttransfer",
    "currentundercolorremoval",
    "defaultmatrix",
    "dtransform",
    "grestore",
    "grestoreall",
    "gsave",
    "identmatrix",
    "idtransform",
    "initgraphics",
    "initmatrix",
    "invertmatrix",
    "itransform",
    "matrix",
    "rotate",
    "scale",
    "setblackgeneration",
    "setcmykcolor",
    "setcolorscreen",
    "setcolortransfer",
    "setdash",
    "setflat",
    "setgray",
    "sethsbcolor",
    "setlinecap",
    "setlinejoin",
    "setlinewidth",
    "setmatrix",
    "setmiterlimit",
    "setrgbcolor",
    "setscreen",
    "settransfer",
    "setundercolorremoval",
    "transform",
    "translate",
};
static_assert(sizeof(kGraphicsStateOps) / sizeof(kGraphicsStateOps[0]) == 52);

constexpr const char* kPathOps[] = {
    "arc",          "arcn",        "arcto",        "ashow",      "awidthshow",     "cachestatus",
    "charpath",     "clip",        "clippath",     "closepath",  "colorimage",     "copypage",
    "currentband",  "currentfont", "currentpoint", "curveto",    "definefont",     "eoclip",
    "eofill",       "erasepage",   "fill",         "findfont",   "flattenpath",    "image",
    "imagemask",    "initclip",    "kshow",        "lineto",     "makefont",       "moveto",
    "newpath",      "nulldevice",  "pathbbox",     "pathforall", "rcurveto",       "reversepath",
    "rlineto",      "rmoveto",     "scalefont",    "setband",    "setcachedevice", "setcachelimit",
    "setcharwidth", "setfont",     "show",         "showpage",   "stringwidth",    "stroke",
    "strokepath",   "widthshow",
};
static_assert(sizeof(kPathOps) / sizeof(kPathOps[0]) == 50);
}  // namespace

void psRegisterGraphicsStateOps() {
    for (const char* n : kGraphicsStateOps) psRegisterOperator(opUnimplemented, n);
}

void psRegisterPathOps() {
    for (const char* n : kPathOps) psRegisterOperator(opUnimplemented, n);
}

void psRegisterE() {
    psRegisterOperator(opE, "_E");
}

// Graphics save and restore as save, restore and contexts use them: only
// the depth exists until the graphics state does.
void psGsave() {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    if (gPs.gDepth >= kPsGStateMax) psError(psErrLimitCheck);
    ++gPs.gDepth;
}

void psGrestore() {
    if (gPs.gDepth > 0) --gPs.gDepth;
}
