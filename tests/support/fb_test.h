#pragma once

#include <gtest/gtest.h>

#include "temp_database.h"

namespace testsupport {

// A fresh UTF8 embedded database for each test.
class FbTest : public ::testing::Test {
 protected:
  TempDatabase db_;
};

}  // namespace testsupport
