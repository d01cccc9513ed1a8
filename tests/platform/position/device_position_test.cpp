// Positions from Qt Positioning: the NMEA plugin reading a log of a walk, once or watched, and
// the failures when there is no such source or it gives nothing in time.
#include "app/platform/position/device_position.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::platform;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// Names the plugin and hands it the log's path as its parameter.
PositionSourceChoice nmeaFile(const QString& path) {
  return {QStringLiteral("nmea"), {{QStringLiteral("nmea.source"), path}}};
}

TEST(DevicePosition, TheNmeaLogGivesItsFirstFix) {
  const DevicePosition p =
      runTask(currentDevicePosition(nmeaFile(QStringLiteral(TARN_TEST_DATA_DIR "/position/walk.nmea"))),
              std::chrono::seconds(30));
  // 47 degrees 22.614 minutes north, 8 degrees 32.502 minutes east.
  EXPECT_NEAR(p.latitude, 47.3769, 0.0002);
  // 8 + 32.502 / 60 = 8.54170; the tolerance of 0.0002 degrees is 0.012 minutes.
  EXPECT_NEAR(p.longitude, 8.54170, 0.0002);
  // A fix may come without an accuracy, but one that is given must be above zero.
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
      // The inner limit of 2 seconds is well below the outer 30, so a source that stays silent
      // fails by its own timeout first. Reaching the next line means nothing was thrown.
      runTask(currentDevicePosition(t.choice, std::chrono::seconds(2)), std::chrono::seconds(30));
      ADD_FAILURE() << t.what << " gave a position";
    } catch (const LocationFailure& e) {
      EXPECT_EQ(e.problem, LocationProblem::unavailable) << t.what;
    }
  }
}

TEST(PositionWatch, TheWatchFollowsTheWalkUntilItGoes) {
  // Declared before the watch, since its callbacks hold references to both.
  QList<DevicePosition> seen;
  int failures = 0;
  auto watch = std::make_unique<PositionWatch>(
      nmeaFile(QStringLiteral(TARN_TEST_DATA_DIR "/position/walk.nmea")),
      [&](const DevicePosition& p) { seen.append(p); }, [&](LocationProblem) { ++failures; });
  ASSERT_TRUE(waitUntil([&] { return seen.size() >= 3; }, std::chrono::seconds(30)));
  // Northward, a hundredth of a minute a fix.
  EXPECT_NEAR(seen.first().latitude, 47.3769, 0.0002);
  // Strictly greater, so a repeated fix would fail too; one step is 0.01 / 60, about 0.00017
  // degrees.
  for (qsizetype i = 1; i < seen.size(); ++i) EXPECT_GT(seen.at(i).latitude, seen.at(i - 1).latitude);
  // Once the watch is destroyed, a round of the event loop gives any late callback its chance to
  // show.
  watch.reset();
  const qsizetype kept = seen.size();
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.size(), kept);
  EXPECT_EQ(failures, 0);
}

TEST(PositionWatch, NoSourceIsOneFailureFromTheEventLoop) {
  int failures = 0;
  // Starts as another value, so that unavailable can only have come from the callback.
  LocationProblem problem = LocationProblem::denied;
  PositionWatch watch(
      {QStringLiteral("no-such-plugin"), {}}, [](const DevicePosition&) {},
      [&](LocationProblem p) {
        ++failures;
        problem = p;
      });
  // The constructor must not call back itself; the failure arrives once events are processed.
  EXPECT_EQ(failures, 0);
  ASSERT_TRUE(waitUntil([&] { return failures > 0; }));
  // One more round, to catch a second report of the same failure.
  QCoreApplication::processEvents();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(problem, LocationProblem::unavailable);
}

}  // namespace
