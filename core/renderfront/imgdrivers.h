// The table drivers of the front end's image files. Each fills the table
// format contract of the rendering library: identify by the name's last four
// characters, setup installs the callbacks for the table's data type.
#pragma once

#include "core/render/status.h"

namespace vlr {
struct Table;
}

int timIdentify(const char* searchPath, const char* fileName);
[[nodiscard]] vlr::RenderStatus timTableSetup(vlr::Table* t);
int ctiIdentify(const char* searchPath, const char* fileName);
[[nodiscard]] vlr::RenderStatus ctiTableSetup(vlr::Table* t);
int jpegIdentify(const char* searchPath, const char* fileName);
[[nodiscard]] vlr::RenderStatus jpegTableSetup(vlr::Table* t);
int aviIdentify(const char* searchPath, const char* fileName);
[[nodiscard]] vlr::RenderStatus aviTableSetup(vlr::Table* t);
