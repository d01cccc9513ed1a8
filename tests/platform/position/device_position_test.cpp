// One position from Qt Positioning: the NMEA plugin reading a log of a walk, and the failures
// when there is no such source or it gives nothing in time.
#include "app/platform/position/device_position.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::platform;
using tarn::test::runTask;

namespace {

PositionSourceChoice nmeaFile(const QString& path) {
  return {QStringLiteral("nmea"), {{QStringLiteral("nmea.source"), path}}};
}

TEST(DevicePosition, TheNmeaLogGivesItsFirstFix) {
  const DevicePosition p =
      runTask(currentDevicePosition(nmeaFile(QStringLiteral(TARN_TEST_DATA_DIR "/position/walk.nmea"))),
              std::chrono::seconds(30));
  // 47 degrees 22.614 minutes north, 8 degrees 32.502 minutes east.
  EXPECT_NEAR(p.latitude, 47.3769, 0.0002);
  EXPECT_NEAR(p.longitude, 8.54170, 0.0002);
  EXPECT_FALSE(p.accuracyM.has_value() && *p.accuracyM <= 0);
}

TEST(DevicePosition, NoSourceOrNoFixIsUnavailable) {
  const struct {
    const char* what;
    PositionSourceChoice choice;
  } cases[] = {
      {"a plugin that is not installed", {QStringLiteral("no-such-plugin"), {}}},
      {"a log that is not there", nmeaFile(QStringLiteral("/nonexistent/walk.nmea"))},
  };
  for (const auto& t : cases) {
    try {
      runTask(currentDevicePosition(t.choice, std::chrono::seconds(2)), std::chrono::seconds(30));
      ADD_FAILURE() << t.what << " gave a position";
    } catch (const LocationFailure& e) {
      EXPECT_EQ(e.problem, LocationProblem::unavailable) << t.what;
    }
  }
}

}  // namespace
