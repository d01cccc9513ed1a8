/*
 * Checks that a failure prints its code inside the type's name, through toString() and what()
 * alike, and hands two different codes to the shared check for value records.
 */
#include "app/ai/ondevice/on_device_ai_failure.h"

#include <gtest/gtest.h>

#include "tests/support/record_checks.h"
#include "tests/types/enums/qstring_printer.h"

using namespace tarn::ai;
using tarn::test::expectValueRecord;

TEST(OnDeviceAiFailure, TextFormAndEquality) {
  for (const char* code : {"unavailable", "too_long", "host_specific"})
    EXPECT_EQ(OnDeviceAiFailure(code).toString(), QStringLiteral("OnDeviceAiFailure(%1)").arg(code));
  EXPECT_STREQ(OnDeviceAiFailure("failed").what(), "OnDeviceAiFailure(failed)");
  expectValueRecord(OnDeviceAiFailure("language"), {OnDeviceAiFailure("language_download")});
}
