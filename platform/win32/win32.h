// The Windows-shaped services the core calls, implemented on Linux by this
// folder: kernel (files, time, modules, profiles, resources), user (windows,
// messages, dialogs, controls), gdi (drawing), comdlg (file and font
// dialogs). The core includes this one header.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/file.h"
#include "platform/win32/kernel/path.h"
#include "platform/win32/kernel/profile.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/kernel/version.h"
#include "platform/win32/user/user.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/comdlg/comdlg.h"
