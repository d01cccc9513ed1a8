// What a host's screening surface would be handed, and the plan of the assistant following the
// computer's do-not-disturb (both inert on the desktop, whose host has neither).
#include "app/ai/screening/screening_surface.h"
#include "app/ai/assistant/assistant_dnd.h"

#include <gtest/gtest.h>

using namespace tarn::ai;

namespace {

// An id of valid form; the surface tests only need the session to have one.
const QString kId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// The two functions are independent: the first says whether a key exists, the second renders any
// key, even one the first denies. The angle brackets show which key was used, and an intent
// argument follows a colon, so nested lookups stay visible.
SurfaceTexts catalogue(QStringList keys) {
  return {[keys](const QString& k) { return keys.contains(k); },
          [](const QString& k, const QVariantMap& args) {
            return args.isEmpty() ? "<" + k + ">" : "<" + k + ":" + args.value("intent").toString() + ">";
          }};
}

// The assistant speaks last, so a snapshot whose line is "Parcel" must have picked the caller's
// latest words and not simply the last turn.
LiveScreeningSession session() {
  LiveScreeningSession s;
  s.id = kId;
  s.startedAt = QDateTime::fromMSecsSinceEpoch(1000);
  s.turns = {{ScreeningSpeaker::caller, "Parcel", false}, {ScreeningSpeaker::assistant, "Thanks", false}};
  return s;
}

// The defaults describe an account where following is possible: set up (version above 0), entitled
// and with the mode allowed. Each test case then breaks one of these.
AssistantState assistant(bool enabled, const QString& mode, QStringList allowed = {"screen", "dnd", "business"}) {
  AssistantState s;
  s.settings.enabled = enabled;
  s.settings.mode = mode;
  s.settings.version = 4;
  s.settings.effective.personalAssistant = true;
  s.settings.effective.allowedModes = allowed;
  return s;
}

}  // namespace

TEST(ScreeningSurface, TheSnapshotAndTheLabels) {
  LiveScreeningSession s = session();
  // A name of blanks only must count as no name, giving a null "who" rather than an empty label.
  s.callerName = QStringLiteral("  ");
  s.intent = QStringLiteral("undetermined");
  QVariantMap snap = screeningSnapshot(s, catalogue({}));
  EXPECT_TRUE(snap.value("who").isNull());
  EXPECT_EQ(snap.value("line").toString(), "Parcel");
  EXPECT_TRUE(snap.value("wants").isNull());
  EXPECT_FALSE(snap.value("over").toBool());
  EXPECT_TRUE(snap.value("outcome").isNull());
  EXPECT_EQ(snap.value("status").toString(), "<app.screening.status_listening>");
  s.intent = QStringLiteral("delivery");
  EXPECT_TRUE(screeningSnapshot(s, catalogue({})).value("wants").isNull());  // the catalogue lacks its key
  // The intent's own label is looked up first and then passed as the argument of the "wants" text,
  // hence the brackets within brackets.
  snap = screeningSnapshot(s, catalogue({"app.assistant.intent_delivery"}));
  EXPECT_EQ(snap.value("wants").toString(), "<app.screening.wants:<app.assistant.intent_delivery>>");
  s.phase = ScreeningPhase::ended;
  s.action = QStringLiteral("voicemail");
  EXPECT_EQ(screeningSnapshot(s, catalogue({})).value("outcome").toString(), "<app.screening.out_voicemail>");

  const QVariantMap labels = screeningLabels(catalogue({"app.screening.answer", "app.screening.done_title"}));
  // Labels the catalogue lacks are left out, and the "app.screening." prefix is cut from the rest.
  // QVariantMap sorts its keys, so the expected list is alphabetical.
  EXPECT_EQ(labels.keys(), (QStringList{"answer", "done_title"}));
}

TEST(AssistantDnd, TheChoiceAndTheMemoFromTheHost) {
  EXPECT_EQ(AssistantDndConfig::fromMap(std::nullopt), AssistantDndConfig{});
  // Bad fields fall back one by one: the unknown mode becomes dnd and the text "no", not being a
  // boolean, leaves restore at true, while the valid enabled is kept.
  EXPECT_EQ(AssistantDndConfig::fromMap(QVariantMap{{"enabled", true}, {"mode", "party"}, {"restore", "no"}}),
            (AssistantDndConfig{true, AssistantMode::dnd, true}));
  // A memo is stricter than the choice: with an unknown mode the whole memo is dropped, as there
  // would be nothing reliable to restore.
  EXPECT_EQ(AssistantDndMemo::fromMap(QVariantMap{{"appliedMode", "nope"}}), std::nullopt);
  const auto memo =
      AssistantDndMemo::fromMap(QVariantMap{{"appliedMode", "dnd"}, {"previousOn", true}, {"previousMode", "screen"}});
  ASSERT_TRUE(memo);
  EXPECT_EQ(AssistantDndMemo::fromMap(memo->toMap()), memo);
  EXPECT_EQ(deviceDndBridgeProvider.name(), "deviceDndBridgeProvider");
}

TEST(AssistantDnd, ThePlanOfAChange) {
  const AssistantDndConfig follow{true, AssistantMode::dnd, true};
  // Says that the assistant was off and in screen mode before dnd was applied, which is what a
  // restore must bring back.
  const AssistantDndMemo applied{AssistantMode::dnd, false, AssistantMode::screen};
  struct Case {
    const char* what;
    std::optional<AssistantDndMemo> memo;
    bool on;
    std::optional<AssistantState> state;
    AssistantDndPlan plan;
  };
  AssistantState locked = assistant(true, "screen");
  locked.settings.effective.lockedByAdmin = true;
  AssistantState fresh = assistant(false, "screen");
  fresh.settings.version = 0;
  // A plan holds the memo to keep, then the on/off and the mode to set, where an empty value means
  // leave it alone. For "off, restores" that is no memo, off and screen, straight from the applied
  // memo. When the user has since moved to business, the memo is dropped and their choice stands.
  const Case cases[] = {
      {"on, off and screening",
       {},
       true,
       assistant(false, "screen"),
       {AssistantDndMemo{AssistantMode::dnd, false, AssistantMode::screen}, true, AssistantMode::dnd}},
      {"on, already on in the mode",
       {},
       true,
       assistant(true, "dnd"),
       {AssistantDndMemo{AssistantMode::dnd, true, AssistantMode::dnd}, std::nullopt, std::nullopt}},
      {"on with a memo", applied, true, assistant(true, "dnd"), {applied, std::nullopt, std::nullopt}},
      {"on, locked", {}, true, locked, {}},
      {"on, never set up", {}, true, fresh, {}},
      {"on, the mode not allowed", {}, true, assistant(true, "screen", {"screen"}), {}},
      {"off, without a memo", {}, false, assistant(true, "dnd"), {}},
      {"off, restores", applied, false, assistant(true, "dnd"), {std::nullopt, false, AssistantMode::screen}},
      {"off, the user changed the mode", applied, false, assistant(true, "business"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(planAssistantDndChange(follow, c.memo, c.on, c.state), c.plan) << c.what;
  // With restore turned off, the end of do-not-disturb only drops the memo and leaves the
  // assistant on in dnd.
  EXPECT_EQ(planAssistantDndChange({true, AssistantMode::dnd, false}, applied, false, assistant(true, "dnd")),
            AssistantDndPlan{});
}
