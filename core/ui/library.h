// The material and path libraries as start-up and shut-down see them.
#pragma once

#include "core/ui/matlib.h"
#include "core/ui/pathlib.h"
