#include "mls/ffi/tarn_mls.h"

#include <gtest/gtest.h>

TEST(MlsBridge, InterfaceHashIsTheStamp) { EXPECT_EQ(mls_interface_hash(), 102898661); }
