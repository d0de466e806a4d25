#pragma once

#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/MainBundle.h"

#include <gtest/gtest.h>

// Each test starts from the built-in bundle and the fallback identity and leaves them that way.
class BrevantTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        host::MainBundle::overrideForTesting(std::nullopt);
        brevant::AppIdentity::resetForTesting();
    }
};
