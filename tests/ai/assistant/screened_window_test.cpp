// The screened calls in the whole app against the stand-in server: the history (rows as the
// server sends them, a malformed one left out, the only-new chip, more calls, read-all, a
// failed read-all), a detail (header, summary, transcript, mark read, the verdict, the
// should-have sheet by the route's flag and by the button, the suggested rule added before the
// catch-all, block, call back on the phone line) and ids that are not screening ids.
// Screenshots: tarn-screened-*.png.
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/ai/public/screening_sessions.h"
#include "app/call/phone/deferred_dialer.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

using tarn::test::waitUntil;

namespace {

// Each test seeds the server's state, signs in, opens a route and drives the window through named
// items by pointer and keyboard. It then compares three things: what the items show, what the
// server's log received, and what the server's state holds afterwards. Much of the work runs
// asynchronously, so effects without an item to look for are awaited with waitUntil before they
// are checked. The revision counter ties changes made here to the lists that show them, and the
// tests take its value before an action to see whether it moved.
QString uuid(int i) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')); }

// The fields follow from the number: call 1 alone has a summary, multiples of 3 have a known
// intent, even calls left a message and odd ones rang and connected. Each call started i hours
// ago, so a higher number is an older call and comes later in the history.
QJsonObject call(int i, bool read, const QString& name = {}) {
  return QJsonObject{{"id", uuid(i)},
                     {"call_id", QStringLiteral("c%1").arg(i)},
                     {"peer", "+15550142"},
                     {"peer_name", name},
                     {"matched_contact", ""},
                     {"intent", i % 3 == 0 ? "delivery" : "undetermined"},
                     {"summary", i == 1 ? "Wants to reschedule the parcel delivery to Friday." : ""},
                     {"action_taken", i % 2 == 0 ? "take_message" : "ring_me"},
                     {"connected", i % 2 == 1},
                     {"duration_secs", 75.4},
                     {"started_at", QDateTime::currentDateTimeUtc().addSecs(-3600 * i).toString(Qt::ISODate)},
                     {"is_read", read},
                     {"feedback", QJsonValue()}};
}

class ScreenedWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("screened"); }
  // Calls 1 to 3 are unread and later ones read; call 1 alone has a name. Needs a count of at
  // least 2, since the malformed row is inserted at index 2.
  void seed(int count) {
    QJsonArray sessions;
    for (int i = 1; i <= count; ++i) sessions.append(call(i, i > 3, i == 1 ? "Ann Parcel" : QString()));
    QJsonObject bad = call(99, false);
    bad.remove("is_read");
    // Placed among the good rows, after call 2, so the rows behind it show that reading went on
    // past it.
    sessions.insert(2, bad);
    server.setState(
        {{"assistant.sessions", sessions},
         {"assistant.details",
          QJsonObject{
              {uuid(1),
               QJsonObject{
                   {"flagged_injection", true},
                   {"transcript",
                    QJsonArray{
                        QJsonObject{{"who", "assistant"}, {"text", "Hello, who is calling?"}, {"at_ms", 0}},
                        QJsonObject{{"who", "caller"}, {"text", "Parcel service, about Friday."}, {"at_ms", 2400}},
                        QJsonObject{{"who", "owner"}, {"text", "Friday is fine."}, {"at_ms", 65500}}}}}}}}});
  }
  // A fatal assertion returns from this function alone, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop their own test as well.
  void signIn() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
  }
  // Looks at the server's state, not the window's, so it shows whether a change really arrived. An
  // unknown id gives an empty object, whose values read as empty or false.
  QJsonObject session(int i) {
    for (const QJsonValue& v : server.state().value("assistant.sessions").toArray())
      if (v.toObject().value("id").toString() == uuid(i)) return v.toObject();
    return {};
  }
  // Keeps the order of the log, so last() is the newest request. Calling last() on an empty list
  // is not allowed: check first, or wait for something that shows the request was made.
  QList<QJsonObject> sent(const QString& path) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == path) out << v.toObject();
    return out;
  }
  // The history's own reads: the call list's look-ups of one call's screening (by call_id) read
  // the same path, at times of their own.
  QList<QJsonObject> historyReads() {
    QList<QJsonObject> out;
    for (const QJsonObject& r : sent(QStringLiteral("/api/v1/me/assistant/sessions")))
      if (!r.value("query").toString().contains("call_id=")) out << r;
    return out;
  }
  // Reads the counter from the container the app itself uses, so it sees the same value as the
  // open views.
  int revision() { return tarn::platform::ViewModel::defaultContainer()->read(tarn::ai::screenedCallsRevision); }
};

}  // namespace

TEST_F(ScreenedWindow, TheHistoryFiltersPagesAndReadsAll) {
  // One page is 30 rows, so 34 calls leave 4 for the second.
  seed(34);
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The route's new=1 turns the chip on from the start, so the first read already carries the
  // filter.
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/assistant/screened?new=1")));
  ASSERT_TRUE(shown("screened-" + uuid(1)));
  // Only new: three unread rows (the malformed one is left out), no more button.
  EXPECT_TRUE(item("screened-unread-only")->property("selected").toBool());
  EXPECT_TRUE(showsNow("screened-" + uuid(3)));
  EXPECT_FALSE(showsNow("screened-" + uuid(4)));
  EXPECT_FALSE(showsNow("screened-more"));
  EXPECT_TRUE(showsNow("screened-unread-" + uuid(1)));
  QQuickItem* first = item("screened-" + uuid(1));
  EXPECT_EQ(first->property("title").toString(), "Ann Parcel");
  // Unread rows take the heavier title style; call 4, which is read, has "bodyLarge" further down.
  EXPECT_EQ(first->property("titleStyle").toString(), "headline");
  EXPECT_TRUE(first->property("subtitle").toString().startsWith("Wants to reschedule"));
  EXPECT_TRUE(first->property("spoken").toString().startsWith("New, Ann Parcel, "))
      << first->property("spoken").toString().toStdString();
  ASSERT_FALSE(historyReads().isEmpty());
  // The filter is applied by the server, not by hiding rows in the window.
  EXPECT_TRUE(historyReads().last().value("query").toString().contains("unread=true"));
  ASSERT_NO_FATAL_FAILURE(screenshots("only-new"));

  // All calls by keyboard on the chip: 30 rows and the more button, then the last 4.
  ASSERT_TRUE(tabTo("screened-unread-only", 30)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("screened-more"));
  // Switched off, the filter is left out of the query altogether, not sent as false.
  EXPECT_FALSE(historyReads().last().value("query").toString().contains("unread"));
  EXPECT_TRUE(showsNow("screened-" + uuid(4)));
  EXPECT_FALSE(showsNow("screened-unread-" + uuid(4)));
  EXPECT_EQ(item("screened-" + uuid(4))->property("titleStyle").toString(), "bodyLarge");
  click("screened-more");
  // Call 34 is the oldest, so its row shows that the second page was read to its end.
  ASSERT_TRUE(shown("screened-" + uuid(34)));
  ASSERT_TRUE(gone("screened-more"));

  // A failed read-all says so and changes nothing; a good one clears every dot.
  const int before = revision();
  // The fault serves one request: the first click meets it and the second goes through.
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/me/assistant/sessions/read-all"},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  click("screened-read-all");
  ASSERT_TRUE(toastSays("That did not work. Try again."));
  // The counter must stay put on failure, as moving it would announce a change that never
  // happened.
  EXPECT_EQ(revision(), before);
  EXPECT_TRUE(showsNow("screened-unread-" + uuid(1)));
  click("screened-read-all");
  // One read-all raises the counter by one, however many calls it marks.
  ASSERT_TRUE(waitUntil([&] { return revision() == before + 1; }));
  ASSERT_TRUE(gone("screened-unread-" + uuid(1)));
  // Call 2 was never opened, so its flag on the server can only have come from read-all.
  EXPECT_TRUE(session(2).value("is_read").toBool());

  // Only new again: nothing left, the empty view says so.
  click("screened-unread-only");
  ASSERT_TRUE(shown("screened-empty"));
  EXPECT_EQ(item("screened-empty")->property("title").toString(), "No new screened calls");
  ASSERT_NO_FATAL_FAILURE(screenshots("empty"));
}

TEST_F(ScreenedWindow, ADetailTakesFeedbackAddsTheRuleBlocksAndCallsBack) {
  seed(3);
  // The line's dialler as the app runs it, with the phone's own placing recorded.
  QStringList dialled;
  // Swaps in a dialler whose placing step appends the number to a list and places no call. It is
  // assigned before signing in, and co_return makes the lambda a coroutine, as its task return
  // type requires.
  testOverrides = [&dialled] {
    auto dialer = std::make_shared<tarn::call::DeferredDialer>([] { return true; },
                                                               [&dialled](QString number, bool) -> QCoro::Task<void> {
                                                                 dialled.append(number);
                                                                 co_return;
                                                               },
                                                               tarn::platform::systemTimers());
    return std::vector<tarn::platform::Override>{tarn::call::deferredDialerProvider.overrideWithValue(dialer)};
  };
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/assistant/screened")));
  ASSERT_TRUE(shown("screened-" + uuid(1)));
  // Taken before the row is clicked, because opening the detail is itself what raises the counter.
  const int before = revision();
  click("screened-" + uuid(1));
  ASSERT_TRUE(shown("screened-who"));
  EXPECT_EQ(textOf("screened-who"), "Ann Parcel");
  EXPECT_TRUE(showsNow("screened-number"));
  // 75.4 seconds are shown as 1:15, with the fraction dropped.
  EXPECT_TRUE(textOf("screened-when").endsWith(" \u00b7 1:15"));
  // Shown because the seeded detail has flagged_injection set.
  EXPECT_TRUE(showsNow("screened-tricked"));
  EXPECT_TRUE(showsNow("screened-summary"));
  EXPECT_FALSE(showsNow("screened-intent"));  // "undetermined" has no label
  // Turns count from 0, so this is the third seeded line, the owner's.
  EXPECT_TRUE(showsNow("screened-turn-2"));
  EXPECT_FALSE(showsNow("screened-verdict"));
  // Opening it marked it read.
  ASSERT_TRUE(waitUntil([&] { return session(1).value("is_read").toBool(); }));
  ASSERT_TRUE(waitUntil([&] { return revision() > before; }));
  ASSERT_NO_FATAL_FAILURE(screenshots("detail"));

  // Right, by pointer; the transcript stays as it was read (the same lines).
  const QPointer<QQuickItem> line = item("screened-turn-2");
  click("screened-correct");
  ASSERT_TRUE(waitUntil([&] { return textOf("screened-verdict") == "You said the assistant got it right."; }));
  EXPECT_EQ(item("screened-turn-2"), line.data());
  // The chosen verdict's button takes the primary style; after the change of mind below it is the
  // other button that has it.
  EXPECT_EQ(item("screened-correct")->property("variant").toString(), "primary");
  EXPECT_FALSE(showsNow("screened-suggestion"));

  // Wrong, by keyboard: the sheet, then "Take a message"; the suggestion comes back.
  ASSERT_TRUE(tabTo("screened-wrong", 30)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("screened-should-take_message"));
  ASSERT_NO_FATAL_FAILURE(screenshots("should-have"));
  click("screened-should-take_message");
  ASSERT_TRUE(shown("screened-suggestion"));
  // The new verdict replaces the earlier "right" one and names the action picked in the sheet.
  EXPECT_EQ(textOf("screened-verdict"), "You said it should have chosen: Take a message.");
  EXPECT_EQ(item("screened-wrong")->property("variant").toString(), "primary");
  // Dismissing the sheet sends nothing.
  const qsizetype feedbacks = sent("/api/v1/me/assistant/sessions/" + uuid(1) + "/feedback").size();
  click("screened-wrong");
  ASSERT_TRUE(shown("screened-should-skip"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("screened-should-skip"));
  EXPECT_EQ(sent("/api/v1/me/assistant/sessions/" + uuid(1) + "/feedback").size(), feedbacks);

  click("screened-add-rule");
  ASSERT_TRUE(toastSays("The rule was added."));
  ASSERT_TRUE(gone("screened-add-rule"));
  // Reads the body that was really sent, so order and numbering are checked as the server got
  // them.
  const QJsonObject saved =
      QJsonDocument::fromJson(sent("/api/v1/me/assistant/rules").last().value("body_text").toString().toUtf8())
          .object();
  const QJsonArray rules = saved.value("rules").toArray();
  // Three rules were there and one was added. The new one lands at index 2, and the catch-all
  // moves to the end and is renumbered to 4.
  ASSERT_EQ(rules.size(), 4);
  EXPECT_EQ(rules[2].toObject().value("condition").toString(), "intent");
  EXPECT_EQ(rules[2].toObject().value("action").toString(), "take_message");
  EXPECT_EQ(rules[3].toObject().value("condition").toString(), "any");
  EXPECT_EQ(rules[3].toObject().value("position").toInt(), 4);
  ASSERT_NO_FATAL_FAILURE(screenshots("suggestion"));

  click("screened-block");
  ASSERT_TRUE(toastSays("The number is blocked."));
  const QJsonObject block =
      QJsonDocument::fromJson(sent("/api/v1/me/call-blocks").last().value("body_text").toString().toUtf8()).object();
  // The number goes out as the server sent it, not in its formatted form, and the block covers
  // texts as well as calls.
  EXPECT_EQ(block.value("pattern").toString(), "+15550142");
  EXPECT_TRUE(block.value("sms").toBool());

  click("screened-call-back");
  // Comparing the whole list means one call to exactly this number; an extra or changed entry
  // would not match.
  ASSERT_TRUE(waitUntil([&] { return dialled == QStringList{"+15550142"}; })) << dialled.join(",").toStdString();
}

TEST_F(ScreenedWindow, TheWrongFlagOpensTheSheetOnceAndBadIdsReadNothing) {
  seed(3);
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The first load fails; the sheet waits for the retry's load.
  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/me/assistant/sessions/" + uuid(2)},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  ASSERT_TRUE(shell->navigation()->push("/assistant/screened/" + uuid(2) + "?wrong=1"));
  ASSERT_TRUE(shown("screened-detail-failed"));
  EXPECT_FALSE(showsNow("screened-should-skip"));
  click("screened-retry");
  ASSERT_TRUE(shown("screened-should-skip"));
  // Call 2 was seeded with an empty summary, so the detail leaves that part out.
  EXPECT_FALSE(showsNow("screened-summary"));
  // Skipping differs from closing with Escape: the verdict "wrong" is still sent, without a better
  // action.
  click("screened-should-skip");
  ASSERT_TRUE(waitUntil([&] { return session(2).value("feedback").toString() == "wrong"; }));
  const QJsonObject body =
      QJsonDocument::fromJson(
          sent("/api/v1/me/assistant/sessions/" + uuid(2) + "/feedback").last().value("body_text").toString().toUtf8())
          .object();
  // The key must be there with an explicit null; a body that simply lacks it would not pass.
  EXPECT_TRUE(body.contains("should_have") && body.value("should_have").isNull());
  EXPECT_TRUE(gone("screened-should-skip"));
  ASSERT_TRUE(waitUntil([&] { return textOf("screened-verdict") == "You said the assistant got it wrong."; }));

  // Empties the log first: the detail reads for call 2 have the same path prefix and would fail
  // the loop below.
  server.clearRequests();
  // One id is plain text. The other holds encoded slashes, which would become steps up the path if
  // they were decoded into a request.
  for (const QString& bad : {QStringLiteral("not-a-uuid"), QStringLiteral("..%2F..%2Fsettings")}) {
    ASSERT_TRUE(shell->navigation()->push("/assistant/screened/" + bad));
    ASSERT_TRUE(shown("screened-not-found")) << bad.toStdString();
    // Leaves the page again, so the second id is opened afresh and not on top of the first.
    key(Qt::Key_Escape);
  }
  // The prefix ends in a slash on purpose: the history's own list read has no slash there and is
  // allowed, while a read of a single call would be caught.
  for (const QJsonValue& r : server.requests())
    EXPECT_FALSE(r.toObject().value("path").toString().startsWith("/api/v1/me/assistant/sessions/"))
        << r.toObject().value("path").toString().toStdString();
}
