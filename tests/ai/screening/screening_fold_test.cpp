// The fold of "screening" events into a live session: order, gaps, turns, cleaning of texts,
// questions, the end and the acknowledgements; and the session's derived values.
#include "app/ai/public/screening_fold.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace tarn::ai;

namespace {

// Drives foldScreeningEvent with short lists of events and looks at the session that comes out.
// foldAll passes the session from one event to the next, so a test can build a state in one call
// and go on from it in another. The later tests read values derived from such a session, among
// them its status text, who is calling, its badges and its route, and two small helpers for the
// colleague picker and the say sheet. It all runs in memory with a fixed time, so equal input
// gives equal sessions.
const QString kId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QDateTime kNow(QDate(2026, 12, 28), QTime(10, 0), Qt::UTC);

struct Event {
  const char* type;
  QJsonObject data;
};

// Adds the usual session id only when the event has none, so the id tests can give their own, even
// one of the wrong type. Without a starting session the fold begins from nothing, and the result
// stays empty if no event is accepted.
std::optional<LiveScreeningSession> foldAll(const QList<Event>& events, std::optional<LiveScreeningSession> s = {}) {
  for (const Event& e : events) {
    QJsonObject data = e.data;
    if (!data.contains("session_id")) data.insert("session_id", kId);
    s = foldScreeningEvent(s, QString::fromLatin1(e.type), data, kNow);
  }
  return s;
}

// Writes each turn as speaker:text with a ~ in front of a partial, so one comparison covers order,
// speaker, text and whether the turn is final.
QStringList texts(const LiveScreeningSession& s) {
  QStringList out;
  for (const ScreeningTurn& t : s.turns)
    out.append(QString::fromLatin1(t.partial ? "~" : "") + tarn::types::memberName(t.speaker) + ":" + t.text);
  return out;
}

}  // namespace

TEST(ScreeningFold, OrderAndGaps) {
  struct Case {
    const char* what;
    QList<double> seqs;  // 0: no seq
    int turns;
    qint64 seq;
    bool gap;
  };
  // An event applies when its seq is above the one held, so in 1 2 2 1 the last two are dropped. A
  // gap is marked when seq jumps by more than one: from 1 to 4, or from 0 to 5 after an event
  // without a seq. An event without a usable seq applies and leaves the held seq alone, so 1e300
  // adds a second turn at seq 1.
  const Case cases[] = {
      {"1 2 2 1 applies twice", {1, 2, 2, 1}, 2, 2, false},
      {"1 then 4 marks a gap", {1, 4}, 2, 4, true},
      {"without seq every event applies", {0, 0, 0}, 3, 0, false},
      {"a seq after none", {0, 5}, 2, 5, true},
      {"a seq past any integer counts as none", {1, 1e300}, 2, 1, false},
  };
  for (const Case& c : cases) {
    QList<Event> events;
    int n = 0;
    for (double seq : c.seqs) {
      QJsonObject data{{"who", "assistant"}, {"text", QStringLiteral("t%1").arg(++n)}};
      // A 0 in the table leaves the field out of the event altogether.
      if (seq) data.insert("seq", seq);
      events.append({"screening.turn", data});
    }
    const auto s = foldAll(events);
    ASSERT_TRUE(s) << c.what;
    EXPECT_EQ(s->turns.size(), c.turns) << c.what;
    EXPECT_EQ(s->seq, c.seq) << c.what;
    EXPECT_EQ(s->gap, c.gap) << c.what;
  }
}

TEST(ScreeningFold, IdsAreCheckedAndOneCaseIsOneSession) {
  // An id of the wrong form or type starts no session at all, even with good data beside it.
  EXPECT_FALSE(foldAll({{"screening.answered", {{"session_id", "abc"}, {"peer", "+1555"}}}}));
  EXPECT_FALSE(foldAll({{"screening.answered", {{"session_id", 42}}}}));
  auto s = foldAll({{"screening.answered", {{"session_id", kId.toUpper()}, {"peer", "+1555"}}}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->id, kId);
  // The session was opened with the id in capitals and is kept in lower case, so this event meets
  // the same session: the language is added and the peer stays.
  s = foldAll({{"screening.lang", {{"session_id", kId}, {"language", "fr"}}}}, s);
  EXPECT_EQ(s->language, QStringLiteral("fr"));
  EXPECT_EQ(s->peer, "+1555");
  // An event of another session leaves this one as it is.
  const auto other = foldScreeningEvent(
      s, "screening.lang", {{"session_id", "11111111-2222-3333-4444-555555555555"}, {"language", "de"}}, kNow);
  EXPECT_EQ(other, s);
}

TEST(ScreeningFold, TurnsReplacePartialsAndKeepForty) {
  auto s = foldAll({{"screening.partial", {{"text", "I am calling"}}},
                    {"screening.turn", {{"who", "assistant"}, {"text", "Go on"}}}});
  EXPECT_EQ(texts(*s), (QStringList{"~caller:I am calling", "assistant:Go on"}));
  // An unknown speaker name counts as the caller. The final turn removes the caller's partial and
  // goes to the end, so it now stands after the assistant's "Go on", although the partial was in
  // front of it.
  s = foldAll({{"screening.turn", {{"who", "someone"}, {"text", "I am calling about the boiler"}}}}, s);
  EXPECT_EQ(texts(*s), (QStringList{"assistant:Go on", "caller:I am calling about the boiler"}));

  QList<Event> many;
  // One turn more than the 40 kept, so "1" falls out and "2" is first. All of them are the
  // owner's, which is why there is no last caller line.
  for (int i = 1; i <= 41; ++i) many.append({"screening.turn", {{"who", "owner"}, {"text", QString::number(i)}}});
  s = foldAll(many);
  ASSERT_EQ(s->turns.size(), 40);
  EXPECT_EQ(s->turns.first().text, "2");
  EXPECT_EQ(lastCallerLine(*s), std::nullopt);
}

TEST(ScreeningFold, BadInputIsDroppedOrCut) {
  const auto base = foldAll({{"screening.state", {{"state", "thinking"}}}});
  // A wrong-typed state or who drops the whole event; an unknown type changes only the order.
  EXPECT_EQ(foldAll({{"screening.state", {{"state", 3}}}}, base), base);
  EXPECT_EQ(foldAll({{"screening.turn", {{"who", true}, {"text", "hi"}}}}, base), base);
  // Only the turns are compared here, since an event of an unknown type may still move the order
  // on.
  EXPECT_EQ(foldAll({{"screening.weather", {{"text", "hi"}}}}, base)->turns, base->turns);
  EXPECT_EQ(foldAll({{"screening.state", {{"state", "dancing"}}}}, base)->phase, ScreeningPhase::thinking);

  const QString huge(600, QLatin1Char('a'));
  EXPECT_EQ(foldAll({{"screening.turn", {{"text", huge}}}})->turns.first().text.size(), 500);
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  EXPECT_EQ(sanitizeScreeningText(emoji.repeated(3), 2), emoji.repeated(2));  // code points, not halves
  // The line feed, the carriage return and the control character in a row become a single space,
  // and the one at the end leaves nothing behind.
  EXPECT_EQ(sanitizeScreeningText(QStringLiteral("line\n\r\x01two\x7f")), QStringLiteral("line two"));
  // Marks that change the writing direction are taken out without a space in their place, so the
  // letters on both sides join.
  EXPECT_EQ(sanitizeScreeningText(QString::fromUtf8("evil\u202Egnp.exe\u2066x\u200Fy")),
            QStringLiteral("evilgnp.exexy"));
  EXPECT_EQ(sanitizeScreeningText(QString::fromUtf8("\U0001F468\u200D\U0001F469")),
            QString::fromUtf8("\U0001F468\u200D\U0001F469"));  // a joined emoji stays whole
  // Blank text and a value that is not a string both give no text, so a caller has one case to
  // test and not two.
  EXPECT_EQ(sanitizeScreeningText(QStringLiteral(" \n ")), std::nullopt);
  EXPECT_EQ(sanitizeScreeningText(QJsonValue(5)), std::nullopt);
}

TEST(ScreeningFold, QuestionsPhasesAndTheEnd) {
  // The empty option and the number are left out and the other two keep their order. An open
  // question also moves the phase to waitingYou.
  auto s = foldAll(
      {{"screening.ask_owner",
        {{"question_id", "q1"}, {"text", "Take it?"}, {"options", QJsonArray{"ring_me", "", 5, "take_message"}}}}});
  ASSERT_TRUE(s->question);
  EXPECT_EQ(s->question->options, (QStringList{"ring_me", "take_message"}));
  EXPECT_EQ(s->phase, ScreeningPhase::waitingYou);
  // The question lives as long as the state says the owner is awaited. Any other state, such as
  // thinking, takes it away.
  EXPECT_TRUE(foldAll({{"screening.state", {{"state", "waiting_owner"}}}}, s)->question);
  EXPECT_FALSE(foldAll({{"screening.state", {{"state", "thinking"}}}}, s)->question);

  // Ringing the owner settles the call for good: the later listening state does not make it open
  // to a decision again.
  s = foldAll({{"screening.state", {{"state", "ringing_owner"}}}, {"screening.state", {{"state", "listening"}}}});
  EXPECT_TRUE(s->decided);
  EXPECT_FALSE(canDecide(*s));

  s = foldAll({{"screening.insight", {{"urgent", true}, {"summary", "Boiler"}}},
               {"screening.insight", {{"urgent", false}, {"summary", ""}}}});
  EXPECT_TRUE(s->urgent);
  EXPECT_EQ(s->summary, QStringLiteral("Boiler"));

  // The second end has no action and does not wipe the first one's. The caller's last partial is
  // kept as a final turn, because no turn will come to replace it.
  s = foldAll({{"screening.partial", {{"text", "bye"}}},
               {"screening.ended", {{"action", "take_message"}}},
               {"screening.ended", {}}});
  EXPECT_EQ(s->action, QStringLiteral("take_message"));
  EXPECT_FALSE(s->turns.first().partial);
  EXPECT_TRUE(s->ended());
  EXPECT_EQ(foldAll({{"screening.ended", {}}})->action, QString());

  // The command was refused because the call had been decided already, so the refusal itself marks
  // the session as decided.
  s = foldAll({{"screening.ack", {{"cmd_id", "app-1"}, {"accepted", false}, {"reason", "decided"}}}});
  EXPECT_TRUE(s->decided);
  EXPECT_FALSE(s->lastAck->accepted);
  // An ack that does not say whether it was accepted counts as accepted, where foldDeskAssistEvent
  // reads the same gap as ignored.
  EXPECT_TRUE(foldAll({{"screening.ack", {{"cmd_id", "app-2"}}}})->lastAck->accepted);
}

TEST(ScreeningFold, StatusWhoAndRoutes) {
  auto s = foldAll({{"screening.state", {{"state", "listening"}}}});
  EXPECT_EQ(screeningStatusText(*s), std::make_pair(QStringLiteral("status_talking"), true));
  EXPECT_EQ(screeningWho(*s), std::nullopt);
  // The phase is listening before and after. Once a turn and the peer are in, the status goes from
  // talking to listening, and the number stands for who is calling.
  s = foldAll({{"screening.turn", {{"text", "hello"}}}, {"screening.answered", {{"peer", "+1555"}}}}, s);
  EXPECT_EQ(screeningStatusText(*s), std::make_pair(QStringLiteral("status_listening"), true));
  EXPECT_EQ(screeningWho(*s), QStringLiteral("+1555"));
  EXPECT_TRUE(canSay(*s));
  EXPECT_EQ(liveScreeningRoute(kId), "/assistant/live/" + kId);
  // Text that is no session id gives an empty route, not a path with ".." in it.
  EXPECT_EQ(liveScreeningRoute(".."), QString());
}

TEST(ScreeningFold, BadgesFollowTheIntentAndUrgency) {
  struct Case {
    const char* intent;
    bool urgent;
    QStringList keys;
  };
  // The first badge comes from the intent: sales and abuse are suspect, while a delivery or no
  // intent is unknown. The urgent badge is added after it and does not replace it.
  const QList<Case> cases{{"sales_or_telemarketing", false, {"badge_suspect"}},
                          {"abusive", true, {"badge_suspect", "badge_urgent"}},
                          {"delivery", true, {"badge_unknown", "badge_urgent"}},
                          {"", false, {"badge_unknown"}}};
  for (const Case& c : cases) {
    LiveScreeningSession s;
    // An empty string in the table leaves the intent unset.
    if (*c.intent) s.intent = QString::fromLatin1(c.intent);
    s.urgent = c.urgent;
    QStringList keys;
    for (const auto& [key, tone] : screeningBadges(s)) keys << key;
    EXPECT_EQ(keys, c.keys) << c.intent;
  }
}

TEST(ScreeningFold, ColleaguePickerMatches) {
  // The last two entries show what makes a colleague listed: one without an extension is left out
  // even when the name matches, and one with an extension but no name is offered. The matches keep
  // the order of this list.
  const QList<ScreeningColleague> all{{"Ann Parcel", "201"}, {"Bob Stone", "3120"}, {"No Line", ""}, {"", "412"}};
  struct Case {
    const char* query;
    QStringList extensions;
  };
  const QList<Case> cases{{"", {"201", "3120", "412"}},
                          {"12", {"3120", "412"}},  // digits anywhere in the extension
                          {"  PARCEL ", {"201"}},   // trimmed, any case
                          {"line", {}},             // no extension: never listed
                          {"zz", {}}};
  for (const Case& c : cases) {
    QStringList got;
    for (const ScreeningColleague& m : matchingColleagues(all, QString::fromUtf8(c.query))) got << m.extension;
    EXPECT_EQ(got, c.extensions) << c.query;
  }
}

TEST(ScreeningFold, TheSaySheetsResult) {
  // The flag chooses between natural and verbatim, and the text is trimmed. Blank text gives no
  // result in either mode, so there is nothing to send.
  EXPECT_EQ(screeningSay(true, "  Call me back  "), (std::pair<QString, QString>{"natural", "Call me back"}));
  EXPECT_EQ(screeningSay(false, "Hi"), (std::pair<QString, QString>{"verbatim", "Hi"}));
  EXPECT_FALSE(screeningSay(true, "   \n").has_value());
  EXPECT_FALSE(screeningSay(false, "").has_value());
}
