// The rendering library: render context, status words, memory, options,
// geometry maths, streams, tables and the renderers. It calls nothing else
// in the system. Include the narrow headers where only one is needed.
#pragma once

#include "core/render/camera.h"
#include "core/render/context.h"
#include "core/render/matrix.h"
#include "core/render/memory.h"
#include "core/render/options.h"
#include "core/render/status.h"
#include "core/render/stream.h"
#include "core/render/stubs.h"
#include "core/render/table.h"
#include "core/render/table_cache.h"
#include "core/render/table_format.h"
#include "core/render/shader_table.h"
#include "core/render/shading_utils.h"
#include "core/render/util.h"
