// The media-state INFO: its body both ways, and the sender's debounce, retry, coalescing and
// silence after a refusal, on a FakeClock with the far end's answers scripted per send.
#include "app/call/engine/media_state_sender.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace std::chrono_literals;
using Outcome = MediaStateSendOutcome;

namespace {

TEST(MediaStateBody, EncodesAndParses) {
  EXPECT_EQ(encodeMediaState(MediaState{true, false}),
            QStringLiteral("{\"event\":\"media-state\",\"muted\":true,\"video_off\":false}"));
  struct Case {
    const char* body;
    std::optional<MediaState> state;
  };
  const Case cases[] = {
      {R"({"event":"media-state","muted":true,"video_off":true})", MediaState{true, true}},
      {R"({"event":"media-state","muted":false})", MediaState{false, false}},
      {R"({"event":"media-state","muted":false,"video_off":"yes"})", MediaState{false, false}},
      {R"({"event":"media-state","muted":"true"})", std::nullopt},
      {R"({"event":"media-state"})", std::nullopt},
      {R"({"event":"room","muted":true})", std::nullopt},
      {R"([{"event":"media-state","muted":true}])", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseMediaState(QString::fromLatin1(c.body)), c.state) << c.body;
  EXPECT_EQ(normalizedContentType(QStringLiteral(" Application/VND.radaror.Room+JSON ; charset=utf-8")),
            QStringLiteral("application/vnd.radaror.room+json"));
  EXPECT_EQ(mediaStateOutcome(202, false), Outcome::accepted);
  EXPECT_EQ(mediaStateOutcome(503, true), Outcome::rateLimited);
  EXPECT_EQ(mediaStateOutcome(503, false), Outcome::transient);
  EXPECT_EQ(mediaStateOutcome(408, false), Outcome::transient);
  EXPECT_EQ(mediaStateOutcome(501, false), Outcome::unsupported);
}

// Each send waits for the test to answer it.
struct Far {
  QStringList bodies;
  QList<tarn::platform::Promise<Outcome>> pending;
  bool canSend = true;
  MediaStateSender sender;
  explicit Far(tarn::platform::FakeClock& clock)
      : sender([this](QString body) { return answer(std::move(body)); }, [this] { return canSend; }, clock) {}
  QCoro::Task<Outcome> answer(QString body) {
    bodies << body;
    tarn::platform::Promise<Outcome> p;
    pending << p;
    const Outcome o = co_await p;
    co_return o;
  }
  void reply(Outcome o) {
    auto p = pending.takeFirst();
    p.resolve(o);
  }
};

const QString kMuted = encodeMediaState(MediaState{true, false});
const QString kOpen = encodeMediaState(MediaState{false, false});

TEST(MediaStateSender, WaitsForTheCallThenDebouncesAndCoalesces) {
  tarn::platform::FakeClock clock;
  Far far(clock);
  far.canSend = false;  // ringing
  far.sender.update(MediaState{false, false});
  clock.advance(1s);
  EXPECT_TRUE(far.bodies.isEmpty());
  far.canSend = true;  // the call became active: the state goes out at once
  far.sender.flushNow();
  clock.advance(0ms);
  ASSERT_EQ(far.bodies, QStringList{kOpen});
  far.reply(Outcome::accepted);

  // Mute and unmute within the debounce: the latest state is the acknowledged one.
  far.sender.update(MediaState{true, false});
  clock.advance(100ms);
  far.sender.update(MediaState{false, false});
  clock.advance(1s);
  EXPECT_EQ(far.bodies.size(), 1);
  // Mute alone: one INFO 300 ms later.
  far.sender.update(MediaState{true, false});
  clock.advance(MediaStateSender::kDebounce - 1ms);
  EXPECT_EQ(far.bodies.size(), 1);
  clock.advance(1ms);
  ASSERT_EQ(far.bodies.size(), 2);
  EXPECT_EQ(far.bodies.last(), kMuted);
  // Changes while it is outstanding make one follow-up with the latest state.
  far.sender.update(MediaState{false, true});
  clock.advance(1s);
  far.sender.update(MediaState{false, false});
  clock.advance(1s);
  EXPECT_EQ(far.bodies.size(), 2);
  far.reply(Outcome::accepted);
  clock.advance(0ms);
  ASSERT_EQ(far.bodies.size(), 3);
  EXPECT_EQ(far.bodies.last(), kOpen);
  far.reply(Outcome::accepted);
  // The line registered again: nothing new to tell.
  far.sender.resendIfChanged();
  clock.advance(1s);
  EXPECT_EQ(far.bodies.size(), 3);
}

TEST(MediaStateSender, RetriesOncePassingFailuresAndStopsWhenRefused) {
  tarn::platform::FakeClock clock;
  Far far(clock);
  far.sender.update(MediaState{true, false});
  clock.advance(MediaStateSender::kDebounce);
  far.reply(Outcome::transient);
  clock.advance(MediaStateSender::kRetryDelay - 1ms);
  EXPECT_EQ(far.bodies.size(), 1);
  clock.advance(1ms);
  ASSERT_EQ(far.bodies.size(), 2);
  far.reply(Outcome::transient);  // the one retry is used up
  clock.advance(5s);
  EXPECT_EQ(far.bodies.size(), 2);

  far.sender.update(MediaState{false, false});
  clock.advance(MediaStateSender::kDebounce);
  ASSERT_EQ(far.bodies.size(), 3);
  far.reply(Outcome::rateLimited);  // no retry; the next change sends again
  clock.advance(5s);
  EXPECT_EQ(far.bodies.size(), 3);

  far.sender.update(MediaState{true, true});
  clock.advance(MediaStateSender::kDebounce);
  ASSERT_EQ(far.bodies.size(), 4);
  far.reply(Outcome::unsupported);
  EXPECT_TRUE(far.sender.isDisabled());
  far.sender.update(MediaState{false, true});
  far.sender.flushNow();
  clock.advance(5s);
  EXPECT_EQ(far.bodies.size(), 4);
}

}  // namespace
