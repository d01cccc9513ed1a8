// The record of a host's own call window: which call it shows, what it carries, that an
// unchanged record is handed over once, and what the window's buttons do.
#include "app/callscreen/call_window_state.h"

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::call::ui;

namespace {

struct Recorder final : CallWindowBridge {
  QList<std::optional<CallWindowState>> updates;
  void update(const std::optional<CallWindowState>& s) override { updates << s; }
};

CallInfo call(const char* id, CallState state, bool video, bool remoteVideo) {
  CallInfo c;
  c.id = QString::fromLatin1(id);
  c.state = state;
  c.video = video;
  c.remoteVideo = remoteVideo;
  c.remoteNumber = QStringLiteral("1002");
  return c;
}

QString keyText(const QString& key) { return key; }

TEST(CallWindowState, ChoosesTheVideoCallAndHandsOverChangesOnly) {
  const CallInfo audio = call("a", CallState::active, false, false);
  const CallInfo video = call("v", CallState::active, true, false);
  const CallInfo held = call("h", CallState::held, true, true);
  EXPECT_FALSE(callWindowCall({audio}, std::nullopt));
  EXPECT_EQ(callWindowCall({audio, video}, QStringLiteral("a"))->id, "v");
  EXPECT_FALSE(callWindowCall({held}, QStringLiteral("h")));

  // The camera on: a local track, no remote video until its track is known.
  CallWindowState s = callWindowStateFor(video, {std::nullopt, QStringLiteral("cam-1"), true}, keyText);
  EXPECT_EQ(s.localVideoTrackId, QStringLiteral("cam-1"));
  EXPECT_FALSE(s.remoteVideoShowing);
  EXPECT_EQ(s.hangUpText, "app.call.hangup");
  CallInfo sharing = video;
  sharing.screenSharing = true;
  EXPECT_FALSE(callWindowStateFor(sharing, {std::nullopt, QStringLiteral("cam-1"), true}, keyText).localVideoTrackId);
  CallInfo both = video;
  both.remoteVideo = true;
  EXPECT_TRUE(callWindowStateFor(both, {QStringLiteral("r-1"), std::nullopt, true}, keyText).remoteVideoShowing);

  auto bridge = std::make_shared<Recorder>();
  CallWindowSync sync(bridge);
  EXPECT_FALSE(sync.frame(std::nullopt));  // nothing yet, nothing handed over
  EXPECT_FALSE(sync.windowEvent(QStringLiteral("hangup")));
  EXPECT_TRUE(sync.frame(s));
  EXPECT_FALSE(sync.frame(s));
  EXPECT_EQ(sync.windowEvent(QStringLiteral("mute"))->mute, true);
  EXPECT_EQ(sync.windowEvent(QStringLiteral("hangup"))->callId, "v");
  EXPECT_FALSE(sync.windowEvent(QStringLiteral("pip")));
  EXPECT_TRUE(sync.frame(std::nullopt));
  EXPECT_EQ(bridge->updates.size(), 2);
}

}  // namespace
