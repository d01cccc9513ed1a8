// The meetings page's state over the real REST client and the stand-in server: what the page
// shows for each answer of the two lists, the cards' texts, and a meeting made by "Meet now".
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/extensions/meetings/meetings_state.h"
#include "app/platform/http/http_client.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::extensions;
using tarn::test::waitUntil;

namespace {

// The tests run the page's state through a real REST client against a server process and check its
// phase, rows and signals. openPage() starts a page and waits until its phase is no longer
// "loading". The table test resets and seeds the server for each row, while the "Meet now" test
// keeps one page and changes the server's answers between calls. The card test needs no server and
// works on parsed records alone.
QJsonObject meeting(const QString& id, const QString& provider, const QString& startsAt, QJsonArray dialIn = {},
                    QJsonValue passcode = QJsonValue()) {
  return {{"attendees", QJsonArray{"ann@example.com"}},
          {"dial_in", dialIn},
          {"id", id},
          {"join_url", "https://meet.example.test/" + id},
          {"meeting_id", "m-" + id},
          {"minutes", 45},
          {"passcode", passcode},
          {"provider", provider},
          {"starts_at", startsAt},
          {"title", "Plan " + id}};
}

const QJsonArray kProviders{QJsonObject{{"install_id", "i1"}, {"label", "Meet"}, {"provider", "google_meet"}}};

class MeetingsOnServer : public ::testing::Test {
 protected:
  // The override makes whatever reads apiClientProvider from this container get the signed-in
  // client.
  MeetingsOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({core::apiClientProvider.overrideWithValue(api_)}) {}
  // The page is given the address of container_, so it must not outlive the fixture. The container
  // is set before start(), which sets off the loading.
  std::unique_ptr<MeetingsScreenState> openPage() {
    auto st = std::make_unique<MeetingsScreenState>();
    st->setContainer(&container_);
    st->start();
    // An ASSERT cannot be used in a function that returns a value. After a timeout the page comes
    // back still "loading", and the caller's own check of the phase fails as well.
    EXPECT_TRUE(waitUntil([&] { return st->phase() != "loading"; }, std::chrono::seconds(20)));
    return st;
  }

  // The order of these members matters: api_ is built from server_ and container_ from api_, and
  // members are initialised in the order of declaration. They are destroyed in reverse, so the
  // server goes last.
  tarn::test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  platform::ProviderContainer container_;
};

TEST_F(MeetingsOnServer, WhatThePageShowsForEachAnswer) {
  // Existing meetings are listed even with no service left, but "Meet now" needs a service. A
  // failure of either list decides the phase for the whole page, even when the other was answered:
  // 405, or 404 without a code, reads as "old", and 500 as "failed".
  struct Case {
    const char* what;
    QJsonArray providers;
    QJsonArray meetings;
    QJsonObject fault;  // none when empty
    const char* phase;
    bool meetNow;
  };
  const QJsonArray one{meeting("a", "zoom", "2026-12-28T09:00:00Z")};
  const Case cases[] = {
      {"a service, no meetings", kProviders, {}, {}, "none", true},
      {"no service, no meetings", {}, {}, {}, "noProvider", false},
      {"meetings of a removed service", {}, one, {}, "list", false},
      {"meetings", kProviders, one, {}, "list", true},
      {"405 to the providers", kProviders, one,
       QJsonObject{{"method", "GET"}, {"path", "/api/v1/meetings/providers"}, {"status", 405}}, "old", false},
      {"404 without a code to the meetings", kProviders, one,
       QJsonObject{{"method", "GET"}, {"path", "/api/v1/me/meetings"}, {"status", 404}}, "old", false},
      {"500 to the meetings", kProviders, one,
       QJsonObject{{"method", "GET"}, {"path", "/api/v1/me/meetings"}, {"status", 500}}, "failed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset comes before the seed and the fault, so that each row starts without those of the
    // row before. The client outlives the rows and is therefore signed in again each time.
    server_.reset();
    tarn::test::signInAgain(*api_->httpClient(), server_);
    server_.control("POST", "meetings", QJsonObject{{"providers", c.providers}, {"meetings", c.meetings}});
    if (!c.fault.isEmpty()) server_.control("POST", "faults", c.fault);
    std::unique_ptr<MeetingsScreenState> st = openPage();
    EXPECT_EQ(st->phase(), c.phase);
    EXPECT_EQ(st->canMeetNow(), c.meetNow);
    EXPECT_EQ(st->rowList().size(), QString(c.phase) == "list" ? 1 : 0);
  }
  // A retry after the failure reads both lists again.
  std::unique_ptr<MeetingsScreenState> st = openPage();
  // The last row's fault was set without a count and is used up by that row's page; the seeded
  // service and meeting are still there for this one.
  EXPECT_EQ(st->phase(), "list");
}

TEST(MeetingCards, TextsOfACard) {
  auto read = [](const QJsonObject& o) { return Meeting::fromJson(o); };
  const QList<Meeting> meetings{
      read(meeting("a", "google_meet", "2026-12-28T09:00:00Z",
                   QJsonArray{QJsonObject{{"country", "GB"}, {"number", "+44 20 1"}},
                              QJsonObject{{"country", "DE"}, {"number", "+49 30 2"}}},
                   "778899")),
      read(meeting("b", "webex", "soon")),
      read(meeting("c", "teams_meetings", "2026-12-28T10:30:00Z",
                   QJsonArray{QJsonObject{{"country", "US"}, {"number", "+1 5"}}})),
  };
  // A fixed locale keeps the texts from depending on the settings of the machine.
  const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
  const QList<MeetingRow> rows = meetingRows(meetings, locale);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].provider, "Google Meet");
  EXPECT_EQ(rows[0].dialNumber, "+44 20 1");  // the first entry only
  EXPECT_EQ(rows[0].passcode, "778899");
  EXPECT_EQ(rows[0].minutes, 45);
  EXPECT_EQ(rows[0].when, *meetingStartText(meetings[0], locale));
  EXPECT_FALSE(rows[0].when.contains(":00:00")) << rows[0].when.toStdString();  // to the minute
  // A start that is not a date-time is shown as it comes, without the length.
  EXPECT_EQ(rows[1].when, "soon");
  // The record does say 45 minutes; -1 marks the length as not shown, because "soon" cannot be
  // read as a start time.
  EXPECT_EQ(rows[1].minutes, -1);
  // A provider with no known display name is shown by its id, unlike "google_meet" and
  // "teams_meetings".
  EXPECT_EQ(rows[1].provider, "webex");
  EXPECT_TRUE(rows[1].dialNumber.isEmpty());
  EXPECT_EQ(rows[2].provider, "Microsoft Teams");
  // meeting() sends a null passcode unless one is given, and the card shows that as a dash.
  EXPECT_EQ(rows[2].passcode, "-");

  // Only https join addresses are opened.
  Meeting m = meetings[0];
  for (const auto& [url, opened] :
       std::initializer_list<std::pair<const char*, bool>>{{"https://meet.example.test/a", true},
                                                           {"http://meet.example.test/a", false},
                                                           {"javascript:alert(1)", false},
                                                           {"https:///nohost", false},
                                                           {"", false}}) {
    m.joinUrl = QString::fromLatin1(url);
    EXPECT_EQ(meetingJoinUrl(m).has_value(), opened) << url;
  }
}

TEST_F(MeetingsOnServer, MeetNowMakesAMeetingListsItAndOpensOnlyAnHttpsOne) {
  // No meetings are seeded, so the page starts at "none" and the later change to "list" can only
  // come from the meeting made here.
  server_.control("POST", "meetings", QJsonObject{{"providers", kProviders}});
  std::unique_ptr<MeetingsScreenState> st = openPage();
  ASSERT_EQ(st->phase(), "none");
  QSignalSpy opened(st.get(), &MeetingsScreenState::openMeeting);
  QSignalSpy toasts(st.get(), &MeetingsScreenState::toast);
  st->meetNow("Meeting");
  // The page is busy before meetNow() returns, so the second call right after it is dropped; the
  // single POST counted below confirms it.
  EXPECT_TRUE(st->busy());
  st->meetNow("Meeting");  // one at a time
  ASSERT_TRUE(waitUntil([&] { return st->phase() == "list"; }, std::chrono::seconds(20)));
  EXPECT_FALSE(st->busy());
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0][0].toString(), "https://meet.example.test/made-1");
  EXPECT_EQ(st->rowList().size(), 1);
  EXPECT_EQ(st->rowList().at(0).title, "Meeting");
  int posts = 0;
  // The log holds the page's GET requests as well, so only a POST to the meetings path adds one to
  // the count.
  for (const QJsonValue& r : server_.requests())
    posts += r.toObject().value("method").toString() == "POST" &&
             r.toObject().value("path").toString() == "/api/v1/me/meetings";
  EXPECT_EQ(posts, 1);

  // A made meeting with an http address is listed but not opened.
  server_.control("POST", "meetings", QJsonObject{{"join_base", "http://meet.example.test/"}});
  st->meetNow("Meeting");
  // The phase is "list" already and would end the wait at once, so the test waits for the second
  // row.
  ASSERT_TRUE(waitUntil([&] { return st->rowList().size() == 2; }, std::chrono::seconds(20)));
  EXPECT_EQ(opened.size(), 1);

  // A refusal: the server's own words, else the page's text; nothing opened.
  server_.control("POST", "faults",
                  QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/me/meetings"},
                              {"status", 422},
                              {"body", QJsonObject{{"code", "X"}, {"detail", "  Zoom is not reachable.  "}}}});
  st->meetNow("Meeting");
  ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }, std::chrono::seconds(20)));
  // The detail text is preferred and trimmed; the code "X" beside it is not shown.
  EXPECT_EQ(toasts[0][0].toString(), "Zoom is not reachable.");
  EXPECT_FALSE(toasts[0][1].toBool());
  // This refusal is given no body, so the toast falls back to the page's own text key.
  server_.control("POST", "faults", QJsonObject{{"method", "POST"}, {"path", "/api/v1/me/meetings"}, {"status", 500}});
  st->meetNow("Meeting");
  ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }, std::chrono::seconds(20)));
  EXPECT_EQ(toasts[1][0].toString(), "app.meetings.failed");
  // The count is still the one from the first meeting: neither the http address nor the two
  // refusals opened anything.
  EXPECT_EQ(opened.size(), 1);
  // A refusal must also end the busy state, or each later meetNow() would be ignored.
  EXPECT_FALSE(st->busy());
}

}  // namespace
