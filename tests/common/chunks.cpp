// Test programs that read and write scene files without starting the
// program register every area's chunks as start-up does, before any test.
#include <gtest/gtest.h>

#include "core/app/seams.h"

namespace {
class ChunksEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { appRegisterChunks(); }
};
[[maybe_unused]] ::testing::Environment* const gChunks =
    ::testing::AddGlobalTestEnvironment(new ChunksEnvironment);
}  // namespace
