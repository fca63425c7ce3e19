// Shared set-up of the plug-in tests: the state store, atoms, a live scene
// with its four filter slots, and the host library bound by path.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/ext/plug_internal.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "platform/win32/backend/headless.h"

inline const std::string kPlugDir = VLX_PLUGIN_DIR;
inline const std::string kHostPath = std::string(VLX_PROGRAM_DIR) + "/filtbay32.so";

class PlugTest : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        ASSERT_EQ(atomTableInit(), 0);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        (void)svSet(kStateSettings, kStatePlugUse);
        (void)svSet(kStatePluginDisplay, 0);
        for (int i = 0; i < kPlugSlots; ++i) {
            (void)svSet(int16_t(kStatePlugPasses1 + i), 1);
            (void)svSet(int16_t(kStatePlugMaskKind1 + i), 1);
            (void)svSet(int16_t(kStatePlugArea1 + i), 1);
        }
        headlessClearMessageBoxes();
        gPlugHostLibrary = host_.c_str();
    }
    void TearDown() override {
        plugShutdown();
        gPlugHostLibrary = "FILTBAY32.DLL";
        (void)nodeDeleteAndClearRaw(sceneLiveHolder());
    }
    // Binds the host and catalogues the test plug-ins' folder.
    void catalogue() {
        ASSERT_EQ(plugInit(), 0);
        setPath(kPlugDir + "/invert.8bf");
        ASSERT_EQ(plugScanFolder(-2), 0);
    }
    void setPath(const std::string& path) {
        atomRelease(svGet(kStateFilterPluginPath));
        (void)svSet(kStateFilterPluginPath, atomIntern(path.c_str()));
    }
    // Puts a plug-in into a slot as the panel would, without its dialog.
    PluginRecord* slot(int32_t s, const char* name, int16_t passes = 1) {
        (void)svSet(int16_t(kStatePlugPasses1 + s), uint16_t(passes));
        PluginRecord* r = plugFindByName(name);
        if (r) plugSetSlotPlugin(r, s);
        return r;
    }
    std::string host_ = kHostPath;
};
