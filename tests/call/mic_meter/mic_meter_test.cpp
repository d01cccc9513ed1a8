// What the microphone level meter draws and says for the levels it is fed.
#include "app/call/media/microphone_meter.h"

#include <gtest/gtest.h>

#include <limits>

TEST(MicLevelMeter, LevelsAreClampedNaNIsEmptyAndAboveNinetyIsHigh) {
  struct Case {
    double fed;
    double drawn;
    bool high;
    const char* said;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The high mark is compared with the exact level and the text is rounded: 0.904 is already high
  // but still reads 90%, while 0.9 itself is not high.
  for (const Case& c : std::vector<Case>{{0.0, 0.0, false, "0%"},
                                         {0.5, 0.5, false, "50%"},
                                         {0.9, 0.9, false, "90%"},
                                         {0.904, 0.904, true, "90%"},
                                         {0.996, 0.996, true, "100%"},
                                         {1.7, 1.0, true, "100%"},
                                         {-0.3, 0.0, false, "0%"},
                                         {nan, 0.0, false, "0%"}}) {
    // The clamped level, not the fed one, goes on to the other two functions, so they get values
    // from 0 to 1 and no NaN.
    const double drawn = tarn::call::micMeterLevel(c.fed);
    EXPECT_DOUBLE_EQ(drawn, c.drawn) << c.fed;
    EXPECT_EQ(tarn::call::micMeterHigh(drawn), c.high) << c.fed;
    EXPECT_EQ(tarn::call::micMeterValueText(drawn).toStdString(), c.said) << c.fed;
  }
}

TEST(MicLevelMeter, ARiseShowsAtOnceAndAFallDecays) {
  using tarn::call::micMeterShown;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_DOUBLE_EQ(micMeterShown(0.0, 0.8), 0.8);
  // A fall covers 40% of the distance per step: 0.8 - 0.4 x (0.8 - 0.2) = 0.56. From 0.5 towards 0
  // the same step gives 0.3.
  EXPECT_DOUBLE_EQ(micMeterShown(0.8, 0.2), 0.56);
  // The new level is clamped before it is shown, so a rise ends at a full bar.
  EXPECT_DOUBLE_EQ(micMeterShown(0.56, 1.7), 1.0);
  EXPECT_DOUBLE_EQ(micMeterShown(0.5, nan), 0.3);  // read as 0
  EXPECT_DOUBLE_EQ(micMeterShown(0.5, 0.5), 0.5);
}
