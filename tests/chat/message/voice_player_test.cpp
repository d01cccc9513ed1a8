// A voice message's player: its bars fitted to the width, its time and speed texts, and where a
// press on the waveform seeks to.
#include "app/chat/message/voice_player.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace tarn::chat;

TEST(VoicePlayer, BarsFitTheWidthAndKeepEachBucketsPeak) {
  struct Case {
    double width;
    int bars;
  } widths[] = {{200, 40}, {40, 12}, {500, 48}, {64, 12}, {65, 13}, {0, 12}, {-3, 12}};
  for (const Case& c : widths) EXPECT_EQ(voiceBarCount(c.width), c.bars) << c.width;

  // No waveform: the placeholder pattern at the count asked for.
  EXPECT_EQ(resampleBars({}, 7), (QList<int>{40, 52, 64, 46, 58, 40, 52}));
  EXPECT_TRUE(resampleBars({1, 2, 3}, 0).isEmpty());

  // Stretched: each source bar twice.
  QList<int> ten;
  for (int i = 0; i < 10; ++i) ten.append(i * 20);
  QList<int> twice;
  for (int bar : ten) twice << bar << bar;
  EXPECT_EQ(resampleBars(ten, 20), twice);

  // Shrunk: a lone spike in any bucket survives, and every bucket is some source bar's peak.
  QList<int> hundred(100, 10);
  hundred[0] = 200;
  hundred[51] = 255;
  hundred[99] = 120;
  const QList<int> shrunk = resampleBars(hundred, 48);
  ASSERT_EQ(shrunk.size(), 48);
  EXPECT_EQ(shrunk.first(), 200);
  EXPECT_EQ(shrunk.last(), 120);
  EXPECT_EQ(std::count(shrunk.begin(), shrunk.end(), 255), 1);
  EXPECT_EQ(std::count(shrunk.begin(), shrunk.end(), 10), 48 - 3);
  // Bucket 24 of 48 covers bars 50..52 of 100.
  EXPECT_EQ(shrunk.at(24), 255);
}

TEST(VoicePlayer, TimesSpeedsAndSeeks) {
  struct Time {
    qint64 ms;
    const char* text;
  } times[] = {{65'400, "1:05"}, {3'599'600, "60:00"}, {400, "0:00"}, {500, "0:01"}, {-2'000, "0:00"}, {0, "0:00"}};
  for (const Time& t : times) EXPECT_EQ(formatPlayerTime(t.ms), t.text) << t.ms;

  struct Speed {
    double speed;
    const char* text;
  } speeds[] = {{1, "1×"}, {2, "2×"}, {1.5, "1.5×"}, {1.25, "1.25×"}, {0.75, "0.75×"}};
  for (const Speed& s : speeds) EXPECT_EQ(speedLabel(s.speed), QString::fromUtf8(s.text)) << s.speed;

  struct Seek {
    double x;
    bool rtl;
    double fraction;
  } seeks[] = {{10, false, 0.05}, {10, true, 0.95}, {-5, false, 0}, {250, false, 1}, {250, true, 0}, {100, true, 0.5}};
  for (const Seek& s : seeks) EXPECT_DOUBLE_EQ(voiceSeekFraction(s.x, 200, s.rtl), s.fraction) << s.x << s.rtl;
  EXPECT_EQ(voiceSeekFraction(10, 0, false), 0);
}

}  // namespace
