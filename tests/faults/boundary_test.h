// A test of the module whose faults and counts at the boundary start and end
// cleared, so that no test sees another's.
#pragma once

#include "faults/boundary.h"
#include "support/test_host.h"

class BoundaryTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ResetBoundary();
  }
  void TearDown() override {
    ResetBoundary();
    ModuleTest::TearDown();
  }
};
