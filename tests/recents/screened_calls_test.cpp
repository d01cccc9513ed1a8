// Screened calls as the call history links them: the record's reading, the intent labels, what
// the assistant did, the link's subtitle and the screening's page.
#include "app/core/history/screened_calls.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::recents;

namespace {

// A complete record, parsed afresh on each call, so a test can remove or overwrite keys without
// touching another test's data. The subtitle test depends on the spaces around the summary and the
// seconds check on the fractional duration, so keep both when editing it.
QJsonObject screening() {
  return QJsonDocument::fromJson(R"({"id": "s1", "call_id": "cdr-1", "peer": "+15550142", "peer_name": "",
      "matched_contact": "", "intent": "delivery", "summary": "  Parcel at the door  ",
      "action_taken": "take_message", "connected": false, "duration_secs": 41.9,
      "started_at": "2026-12-01T09:15:00Z", "is_read": false, "feedback": null})")
      .object();
}

// Stands in for the translation lookup: it returns the key in angle brackets, so an expected
// subtitle shows which parts came from a key and which are literal text.
QString text(const QString& key) { return QStringLiteral("<") + key + QStringLiteral(">"); }

}  // namespace

TEST(ScreenedCalls, ARecordNeedsEveryKeyButFeedbackAndCutsTheSeconds) {
  const ScreenedCall call = ScreenedCall::fromJson(screening());
  // The fraction is dropped, not rounded: 41.9 reads as 41, where rounding would give 42.
  EXPECT_EQ(call.seconds(), 41);
  EXPECT_EQ(call.feedback, std::nullopt);
  QJsonObject judged = screening();
  judged.insert(QStringLiteral("feedback"), QStringLiteral("correct"));
  EXPECT_EQ(ScreenedCall::fromJson(judged).feedback, std::optional<QString>(QStringLiteral("correct")));
  // Each pass starts from a fresh record and removes one key, so the DecodeError can only come
  // from that key.
  for (const char* key : {"id", "call_id", "peer", "intent", "summary", "action_taken", "connected", "duration_secs",
                          "started_at", "is_read"}) {
    QJsonObject missing = screening();
    missing.remove(QLatin1String(key));
    EXPECT_THROW(ScreenedCall::fromJson(missing), tarn::core::DecodeError) << key;
  }
  // A key that is present with the wrong type is refused too: the text "no" is not read as false.
  QJsonObject wrong = screening();
  wrong.insert(QStringLiteral("connected"), QStringLiteral("no"));
  EXPECT_THROW(ScreenedCall::fromJson(wrong), tarn::core::DecodeError);
}

TEST(ScreenedCalls, IntentsAndWhatTheAssistantDidHaveTheirLabels) {
  EXPECT_EQ(intentLabelKey(QStringLiteral("silent")),
            std::optional<QString>(QStringLiteral("app.assistant.intent_silent")));
  EXPECT_EQ(intentLabelKey(QStringLiteral("utility_or_service")),
            std::optional<QString>(QStringLiteral("app.assistant.intent_utility_or_service")));
  // Intents without a label give nullopt, not an empty key. The match is case-sensitive, so
  // "Silent" fails where "silent" succeeds.
  for (const char* none : {"undetermined", "", "weather", "Silent"})
    EXPECT_EQ(intentLabelKey(QString::fromLatin1(none)), std::nullopt) << none;

  // Several actions share one outcome, and empty or unknown actions fall to out_other, so there is
  // always a key to show. The function returns the bare key; the "app.screening." prefix appears
  // only in the subtitle.
  const std::pair<const char*, const char*> outcomes[] = {
      {"take", "out_ring_me"},
      {"connected", "out_ring_me"},
      {"ring_me", "out_ring_me"},
      {"ring_mobile", "out_ring_mobile"},
      {"forward", "out_ring_colleague"},
      {"take_message", "out_take_message"},
      {"voicemail", "out_voicemail"},
      {"polite", "out_say_and_hangup"},
      {"block", "out_blocked"},
      {"decline_and_block", "out_blocked"},
      {"send_sms", "out_send_sms"},
      {"offer_callback", "out_offer_callback"},
      {"run_flow", "out_run_flow"},
      {"budget", "out_budget"},
      {"caller_hung_up", "out_caller_left"},
      {"caller_left", "out_caller_left"},
      {"", "out_other"},
      {"teleport", "out_other"},
  };
  for (const auto& [action, key] : outcomes)
    EXPECT_EQ(screeningOutcomeKey(QString::fromLatin1(action)), QString::fromLatin1(key)) << action;
}

TEST(ScreenedCalls, TheLinkNamesTheIntentThenTheSummaryOrElseTheOutcome) {
  ScreenedCall call = ScreenedCall::fromJson(screening());
  EXPECT_EQ(screenedLinkSubtitle(call, text),
            QStringLiteral("<app.assistant.intent_delivery> \u00b7 Parcel at the door"));
  // A summary of spaces alone counts as empty, so the outcome of take_message takes its place
  // after the intent.
  call.summary = QStringLiteral("   ");
  EXPECT_EQ(screenedLinkSubtitle(call, text),
            QStringLiteral("<app.assistant.intent_delivery> \u00b7 <app.screening.out_take_message>"));
  // The summary is still blank from the step above. With no intent label the separator goes as
  // well, leaving the outcome alone.
  call.intent = QStringLiteral("undetermined");
  EXPECT_EQ(screenedLinkSubtitle(call, text), QStringLiteral("<app.screening.out_take_message>"));
}

TEST(ScreenedCalls, TheScreeningsPageTakesItsIdAsOneSegment) {
  EXPECT_EQ(screenedCallRoute(QStringLiteral("s1")), QStringLiteral("/assistant/screened/s1"));
  // The slash and question mark are percent-encoded; left raw, the slash would split the id into
  // two segments and the question mark would start a query.
  EXPECT_EQ(screenedCallRoute(QStringLiteral("a/b?c")), QStringLiteral("/assistant/screened/a%2Fb%3Fc"));
  EXPECT_EQ(screenedCallRoute(QStringLiteral("a/b"), true), QStringLiteral("/assistant/screened/a%2Fb?wrong=1"));
  // Percent-encoding leaves dots as they are, so ".." would still act as a step up the path. It
  // gets an empty route, as does an empty id.
  EXPECT_EQ(screenedCallRoute(QStringLiteral("..")), QString());
  EXPECT_EQ(screenedCallRoute(QString()), QString());
}
