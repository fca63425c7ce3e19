// A test with one chain of its own: IK options off at the start; the
// chain and the undo history gone at the end.
#pragma once

#include <gtest/gtest.h>

#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/sim/skelpose.h"
#include "tests/core/sim/skelfixture.h"

template <class Base>
class ChainTest : public Base {
protected:
    void SetUp() override { (void)svSet(kStateIkOptions, 0); }
    void TearDown() override {
        undoClearAll();
        selSetCurrobj(nullptr, 0, 0);  // a drag may have made a member current
        if (c.g) (void)nodeDeleteTree(c.g);
    }
    skeltest::Chain c;
};
