// The part of a video to send: handles that keep a second apart, the line under the trim bar,
// and the name a cut video goes under.
#include "app/chat/media/video_trim.h"

#include <gtest/gtest.h>

namespace {

using tarn::chat::media::TrimRange;
using tarn::chat::media::TrimSummary;

constexpr qint64 kS = 1'000'000;

TEST(VideoTrim, HandlesStopASecondApartAndAShortVideoIsTakenWhole) {
  const TrimRange ten = TrimRange::whole(10 * kS);
  EXPECT_EQ(ten.withStart(3 * kS), (TrimRange{3 * kS, 10 * kS, 10 * kS}));
  EXPECT_EQ(ten.withStart(12 * kS), (TrimRange{9 * kS, 10 * kS, 10 * kS}));
  EXPECT_EQ(ten.withStart(-kS), ten);
  const TrimRange from4 = ten.withStart(4 * kS);
  EXPECT_EQ(from4.withEnd(2 * kS), (TrimRange{4 * kS, 5 * kS, 10 * kS}));
  EXPECT_EQ(from4.withEnd(20 * kS), (TrimRange{4 * kS, 10 * kS, 10 * kS}));
  EXPECT_EQ(from4.withEnd(7 * kS).withStart(6'500'000), (TrimRange{6 * kS, 7 * kS, 10 * kS}));

  const TrimRange brief = TrimRange::whole(600'000);
  EXPECT_EQ(brief.minimumSpan(), 600'000);
  EXPECT_EQ(brief.withStart(100'000), brief);
  EXPECT_EQ(brief.withEnd(300'000), brief);
  EXPECT_TRUE(brief.isWhole());
  EXPECT_FALSE(from4.isWhole());
}

TEST(VideoTrim, TheSummaryWarnsOneByteOverTheLimitAndNamesWhatFits) {
  struct Case {
    qint64 size;
    TrimRange range;
    qint64 limit;
    TrimSummary summary;
  };
  const Case cases[] = {
      // Half of 100 bytes, limit 50: fits exactly.
      {100, {0, 5 * kS, 10 * kS}, 50, {false, 5000, 50}},
      // 51 estimated: one over; 50 × 10 s / 100 = 5 s fits.
      {100, {0, 5'100'000, 10 * kS}, 50, {true, 5000, 51}},
      {3000, TrimRange::whole(60 * kS), 1000, {true, 20000, 3000}},
      {0, TrimRange::whole(0), 10, {false, 0, 0}},
      // Rounded to the nearest byte.
      {3, {0, 5 * kS, 10 * kS}, 10, {false, 5000, 2}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::chat::media::trimSummary(c.size, c.range, c.limit), c.summary) << c.size << " " << c.range.end;
}

TEST(VideoTrim, ACutVideoGoesUnderItsNameAsMp4) {
  EXPECT_EQ(tarn::chat::media::trimmedVideoName("Harbour.MOV"), "Harbour.mp4");
  EXPECT_EQ(tarn::chat::media::trimmedVideoName("clip.final.webm"), "clip.final.mp4");
  EXPECT_EQ(tarn::chat::media::trimmedVideoName(".hidden"), ".hidden.mp4");
  EXPECT_EQ(tarn::chat::media::trimmedVideoName("noext"), "noext.mp4");
}

}  // namespace
