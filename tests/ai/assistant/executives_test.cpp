// Executive and assistant screening: the records and the text lookup with its fallback, then the
// page's state against the stand-in server (both loads, the screening panel and the executive
// rows, each failure on its own side, the update notice for an old server, paging bounds).
#include "app/ai/assistant/executives.h"
#include "app/ai/assistant/executive_screen.h"
#include "app/core/l10n/localizer.h"
#include "app/core/records/cursor_page.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::ai;
using tarn::test::waitUntil;

namespace {

// The extension is "10" and the last three characters of the id: "g-00001" gives "10001", which
// the subtitle checks rely on.
QJsonObject executive(const QString& id, bool control, const QJsonValue& status) {
  QJsonObject e{{"can_control_status", control},
                {"extension", "10" + id.right(3)},
                {"name", "Exec " + id},
                {"screening", "all"},
                {"user_id", id}};
  // Undefined leaves the key out, while QJsonValue::Null writes it as null; a caller can build
  // either form.
  if (!status.isUndefined()) e.insert("status", status);
  return e;
}

// QJsonObject keeps its keys sorted, so the expected strings list them alphabetically, whatever
// order the code inserted them in.
QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

}  // namespace

TEST(ExecutiveRecords, ReadsWritesAndTheUnknownChoice) {
  // An unknown screening reads, but cannot be written; the update always writes both keys.
  const ExecutiveLink e = ExecutiveLink::fromJson(executive("g-001", true, QJsonValue::Null));
  // A null status is no value, and without one dnd() is false.
  EXPECT_FALSE(e.status.has_value());
  EXPECT_FALSE(e.dnd());
  const ExecutiveSettings s = ExecutiveSettings::fromJson(
      QJsonObject{{"assistants", QJsonArray()}, {"private_callers", QJsonArray()}, {"screening", "nightly"}});
  EXPECT_TRUE(s.screening.isUnknown());
  EXPECT_EQ(compact(ExecutiveSettingsUpdate{std::nullopt, tarn::types::ScreeningDto::valueExternal}.toJson()),
            R"({"private_callers":null,"screening":"external"})");
  EXPECT_EQ(compact(ExecutiveSettingsUpdate{QStringList{"+441"}, std::nullopt}.toJson()),
            R"({"private_callers":["+441"],"screening":null})");
  // Reading "nightly" works above, but the unknown value has no text to send, so toJson() throws
  // before anything goes out.
  EXPECT_THROW(ExecutiveSettingsUpdate({std::nullopt, tarn::types::ScreeningDto::unknownValue}).toJson(),
               tarn::types::WireValueError);
  // The private_callers key is missing here. That is a decoding error and is not read as an empty
  // list; the page without "items" below fails the same way.
  EXPECT_THROW(ExecutiveSettings::fromJson(QJsonObject{{"assistants", QJsonArray()}, {"screening", "off"}}),
               tarn::core::DecodeError);
  EXPECT_THROW(ExecutivesPage::fromJson(QJsonObject{{"next_cursor", "x"}}), tarn::core::DecodeError);
  EXPECT_EQ(ExecutivesPage::fromJson(QJsonObject{{"items", QJsonArray()}, {"next_cursor", ""}}).nextCursor, "");
}

TEST(ExecutiveRecords, TextOrFallsBackWithItsNamedValues) {
  // For a text it does not have, the catalogue returns the key itself. textOr takes that as
  // missing and turns to the fallback.
  const tarn::core::TextLookup catalogue = [](const QString& key, const QVariantMap& v) {
    return key == u"app.exec.title" ? QStringLiteral("Chefs %1").arg(v.value("n").toString()) : key;
  };
  struct Case {
    const char* key;
    const char* fallback;
    QVariantMap values;
    const char* want;
  } cases[] = {
      {"app.exec.title", "Executive and assistant", {{"n", "x"}}, "Chefs x"},
      {"app.exec.assistants", "Assistants: {names}", {{"names", "Ann, Bo"}}, "Assistants: Ann, Bo"},
      {"app.exec.assistants", "Assistants: {names} {other}", {{"names", "Ann"}}, "Assistants: Ann {other}"},
      {"app.exec.assistants", "{n} and {n}", {{"n", 2}}, "2 and 2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::core::textOr(catalogue, c.key, c.fallback, c.values), c.want) << c.key << " " << c.fallback;
  // A lookup that holds no function must lead to the fallback too, not to a call.
  EXPECT_EQ(tarn::core::textOr({}, "app.exec.title", "Executive and assistant"), "Executive and assistant");
}

TEST(ExecutiveRecords, TheViewIsTheFirstRuleThatHolds) {
  // The flag in front marks a server too old for the call. It decides between the update notice
  // and an ordinary error; the text is only the message.
  const LoadProblem old{true, "HTTP 404"};
  const LoadProblem failed{false, "HTTP 500"};
  ExecutiveSettings withAssistant = ExecutiveSettings::fromJson(QJsonObject{
      {"assistants", QJsonArray{QJsonObject{{"name", "A"}, {"user_id", "u"}, {"can_control_status", false}}}},
      {"private_callers", QJsonArray()},
      {"screening", "off"}});
  // A copy that differs only in its assistants, so the "none" row and the last "list" row below
  // differ in that alone.
  ExecutiveSettings alone = withAssistant;
  alone.assistants.clear();
  // The order of the rules matters: one outdated half beats a plain failure of the other, so the
  // second row is "outdated" and not "fullError". "none" needs both halves loaded: with the
  // executives failed, a user without assistants still gets "list", because their absence is not
  // known.
  struct Case {
    ExecutiveOverview data;
    ExecutiveView want;
  } cases[] = {
      {{std::nullopt, QList<ExecutiveLink>{}, old, std::nullopt}, ExecutiveView::outdated},
      {{std::nullopt, std::nullopt, failed, old}, ExecutiveView::outdated},
      {{std::nullopt, std::nullopt, failed, failed}, ExecutiveView::fullError},
      {{alone, QList<ExecutiveLink>{}, std::nullopt, std::nullopt}, ExecutiveView::none},
      {{alone, std::nullopt, std::nullopt, failed}, ExecutiveView::list},
      {{withAssistant, QList<ExecutiveLink>{}, std::nullopt, std::nullopt}, ExecutiveView::list},
  };
  for (const Case& c : cases) EXPECT_EQ(executiveViewOf(c.data), c.want);
}

class ExecutiveServer : public tarn::test::SignedInServerTest {
 protected:
  // The base goes first because it prepares the signed-in container; the state needs that
  // container before start() is called.
  void SetUp() override {
    SignedInServerTest::SetUp();
    state.setContainer(&container);
  }
  // Requests come back in the order the server logged them, so [0] and [1] in the tests are the
  // first and second call to that path.
  QList<QJsonObject> logOf(const QString& method, const QString& path) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == method && v["path"].toString() == path) out.append(v.toObject());
    return out;
  }
  // A route answers each matching call until another one is set for the same path, unlike a fault,
  // which is used up after its count.
  void route(const QString& method, const QString& path, int status, const QJsonObject& body) {
    server.setRoute({{"method", method}, {"path", path}, {"status", status}, {"body", body}});
  }
  // Members of a derived class are destroyed before its base, so the state goes before the
  // container it points to.
  ExecutiveScreenState state;
  QStringList notices;
};

TEST_F(ExecutiveServer, ThePanelAndTheRowsWithTheirChanges) {
  // Connected before start(), so that a notice sent during the first load would be caught as well.
  QObject::connect(&state, &ExecutiveScreenState::notice, [this](const QString& t) { notices << t; });
  state.start();
  ASSERT_TRUE(waitUntil([&] { return state.view() == "list"; })) << state.view().toStdString();
  EXPECT_TRUE(state.hasPanel());
  EXPECT_FALSE(state.compactError());
  EXPECT_EQ(state.assistantNames(), "Alex Assistant");
  EXPECT_EQ(state.selected(), "off");
  ASSERT_EQ(state.executiveCount(), 2);
  EXPECT_EQ(state.rows().at(0).subtitle, "10007 · Available");
  EXPECT_FALSE(state.rows().at(1).canControl);

  // A choice goes out at once with If-Match "*" and a null private_callers.
  state.choose("all");
  // Both checks run before any reply can be waited for: the panel is busy and shows the new choice
  // at once.
  EXPECT_TRUE(state.panelBusy());
  EXPECT_EQ(state.selected(), "all");
  state.choose("external");  // busy: nothing
  ASSERT_TRUE(waitUntil([&] { return !state.panelBusy(); }));
  const QList<QJsonObject> patches = logOf("PATCH", "/api/v1/me/executive");
  // One request, not two: the choice made while busy is dropped, not queued.
  ASSERT_EQ(patches.size(), 1);
  EXPECT_EQ(patches[0]["headers"]["if-match"].toString(), "*");
  EXPECT_EQ(patches[0]["body_text"].toString(), R"({"private_callers":null,"screening":"all"})");
  EXPECT_EQ(state.selected(), "all");

  // A refused choice silently returns to the loaded one; no toast.
  server.addFault({{"method", "PATCH"}, {"path", "/api/v1/me/executive"}, {"mode", "fail"}, {"status", 500}});
  state.choose("external");
  ASSERT_TRUE(waitUntil([&] { return !state.panelBusy(); }));
  // The choice falls back to "off", the value from the page load, and not to the "all" accepted
  // just before.
  EXPECT_EQ(state.selected(), "off");
  EXPECT_TRUE(notices.isEmpty());

  // The switch: do not disturb, then the whole page reloads and shows it; the choice stays.
  state.toggle("g-00007");
  EXPECT_TRUE(state.rows().at(0).busy);
  // The size is checked first because the whole page reloads, and at(0) must not be asked of an
  // empty list.
  ASSERT_TRUE(waitUntil([&] { return state.rows().size() == 2 && state.rows().at(0).dnd; }));
  EXPECT_FALSE(state.rows().at(0).busy);
  EXPECT_EQ(logOf("PATCH", "/api/v1/me/executives/g-00007/status")[0]["body_text"].toString(),
            R"({"kind":"dnd","status_id":null,"temporary":null})");
  EXPECT_EQ(state.selected(), "off");
  // The same call now goes the other way: the kind sent follows from the row's present state, dnd
  // giving "available".
  state.toggle("g-00007");
  ASSERT_TRUE(waitUntil([&] { return !state.rows().at(0).dnd; }));
  EXPECT_EQ(logOf("PATCH", "/api/v1/me/executives/g-00007/status")[1]["body_text"].toString(),
            R"({"kind":"available","status_id":null,"temporary":null})");

  // A refused switch says so in a toast and keeps the row.
  server.addFault(
      {{"method", "PATCH"}, {"path", "/api/v1/me/executives/g-00007/status"}, {"mode", "fail"}, {"status", 403}});
  state.toggle("g-00007");
  ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
  EXPECT_EQ(notices, QStringList{"The status was not changed"});
  // The busy mark has to go after a refusal too, or the switch would stay locked.
  EXPECT_FALSE(state.rows().at(0).busy);
  // Without the right there is no switch to press.
  state.toggle("g-00008");
  EXPECT_TRUE(logOf("PATCH", "/api/v1/me/executives/g-00008/status").isEmpty());
}

TEST_F(ExecutiveServer, EachFailureOnItsOwnSide) {
  // Settings fail with a detail: the compact error above the rows, no panel.
  // (Failing the start and the retry after it.)
  server.addFault({{"method", "GET"},
                   {"path", "/api/v1/me/executive"},
                   {"status", 500},
                   {"body", QJsonObject{{"code", "VELK-INTERNAL"}, {"detail", "  Database asleep  "}}},
                   {"count", 2}});
  state.start();
  ASSERT_TRUE(waitUntil([&] { return state.view() == "list"; })) << state.view().toStdString();
  EXPECT_TRUE(state.compactError());
  EXPECT_FALSE(state.hasPanel());
  EXPECT_EQ(state.errorMessage(), "Database asleep");
  EXPECT_EQ(state.executiveCount(), 2);

  // Both fail: the full error with the settings' message.
  server.addFault({{"method", "GET"}, {"path", "/api/v1/me/executives"}, {"mode", "fail"}, {"status", 503}});
  state.retry();
  ASSERT_TRUE(waitUntil([&] { return state.view() == "error"; })) << state.view().toStdString();
  EXPECT_EQ(state.errorMessage(), "Database asleep");
  EXPECT_EQ(state.executiveCount(), 0);

  // A 404 without a code on either call: only the update notice.
  server.addFault({{"method", "GET"}, {"path", "/api/v1/me/executive"}, {"status", 404}, {"body", QJsonObject{}}});
  state.retry();
  ASSERT_TRUE(waitUntil([&] { return state.view() == "outdated"; })) << state.view().toStdString();

  // Neither executive nor assistant.
  server.setState({{"status.unlinked_users", QJsonArray{"u-demo"}}});
  state.retry();
  ASSERT_TRUE(waitUntil([&] { return state.view() == "none"; })) << state.view().toStdString();
}

TEST_F(ExecutiveServer, AFailureWithoutAReplyShowsItsOwnMessageAndPagesStopAtTwenty) {
  // Dropped more often than the client tries again.
  server.addFault({{"method", "GET"}, {"path", "/api/v1/me/executive"}, {"mode", "drop"}, {"count", 10}});
  // A server that always offers one more page: the list stops after 20.
  route("GET", "/api/v1/me/executives", 200,
        {{"items", QJsonArray{executive("g-00001", true, QJsonValue::Null)}}, {"next_cursor", "more"}});
  state.start();
  ASSERT_TRUE(waitUntil([&] { return state.view() == "list"; })) << state.view().toStdString();
  EXPECT_TRUE(state.compactError());
  EXPECT_FALSE(state.errorMessage().isEmpty());
  // No reply means no status code, so the message cannot be of the "HTTP 500" kind used for
  // answered failures.
  EXPECT_FALSE(state.errorMessage().startsWith("HTTP"));
  EXPECT_EQ(logOf("GET", "/api/v1/me/executives").size(), 20);
  // The second request carries the cursor from the first page, and the page size is sent along
  // again.
  EXPECT_EQ(logOf("GET", "/api/v1/me/executives")[1]["query"].toString(), "cursor=more&limit=100");
  // A repeated id shows once.
  EXPECT_EQ(state.executiveCount(), 1);
  // With a null status the subtitle is the extension alone, without the dot and the status text.
  EXPECT_EQ(state.rows().at(0).subtitle, "10001");
}

TEST_F(ExecutiveServer, TheOverviewKeepsEachHalfsProblemAndReadsAtMostTwentyFullPages) {
  // Not an executive: the settings half carries the server's detail, the executives still load.
  route("GET", "/api/v1/me/executive", 403, {{"code", "VELK-FORBIDDEN"}, {"detail", "Not an executive"}});
  QJsonArray full;
  // Padded to five digits, the ids run from g-00000 to g-00099.
  for (int i = 0; i < 100; ++i)
    full.append(executive(QStringLiteral("g-%1").arg(i, 5, 10, QChar(u'0')), false, QJsonValue::Null));
  route("GET", "/api/v1/me/executives", 200, {{"items", full}, {"next_cursor", "more"}});
  auto sub = container.listen(executiveOverviewProvider, [](const auto&) {});
  ASSERT_TRUE(waitUntil([&] { return container.read(executiveOverviewProvider).hasValue(); }));
  const ExecutiveOverview got = container.read(executiveOverviewProvider).value();
  EXPECT_FALSE(got.settings);
  // A 403 is an ordinary failure, so the outdated flag stays false and the server's detail is the
  // message.
  EXPECT_EQ(got.settingsProblem, (LoadProblem{false, "Not an executive"}));
  ASSERT_TRUE(got.executives);
  // 20 pages of 100 make 2000: the provider keeps repeated ids, and only the screen's rows drop
  // them. Index 1999 is 19 * 100 + 99, the last entry of the last page.
  EXPECT_EQ(got.executives->size(), 2000);
  EXPECT_EQ(got.executives->at(1999).userId, "g-00099");
  EXPECT_FALSE(got.executivesProblem);
  EXPECT_EQ(logOf("GET", "/api/v1/me/executives").size(), 20);

  // A failure without a detail reads as its status; a too-long detail is no detail.
  route("GET", "/api/v1/me/executive", 500, {{"code", "VELK-INTERNAL"}, {"detail", QString(301, u'x')}});
  route("GET", "/api/v1/me/executives", 502, {});
  container.invalidate(executiveOverviewProvider);
  // Waiting for hasValue() alone could end on the earlier value. That one had no executives
  // problem, so a problem here can only come from the new load.
  ASSERT_TRUE(waitUntil([&] {
    const auto v = container.read(executiveOverviewProvider);
    return v.hasValue() && v.value().executivesProblem;
  }));
  const ExecutiveOverview failed = container.read(executiveOverviewProvider).value();
  EXPECT_EQ(failed.settingsProblem, (LoadProblem{false, "HTTP 500"}));
  EXPECT_EQ(failed.executivesProblem, (LoadProblem{false, "HTTP 502"}));
  // A failed list is no value at all, not an empty list; the choice of view depends on that
  // difference.
  EXPECT_FALSE(failed.executives);
}

TEST_F(ExecutiveServer, TheListFollowsTheServersCursorToItsLastPage) {
  // The fixture's two and 248 more: pages of 100 at offsets 0, 100 and 200, the last one short.
  server.setState({{"status.generated_executives", 248}});
  state.start();
  ASSERT_TRUE(waitUntil([&] { return state.view() == "list"; })) << state.view().toStdString();
  EXPECT_EQ(state.executiveCount(), 250);
  const QList<QJsonObject> sent = logOf("GET", "/api/v1/me/executives");
  // 250 rows fill two pages of 100 and half of a third, and no fourth request follows the short
  // page.
  ASSERT_EQ(sent.size(), 3);
  // The first request has no cursor; o100 and o200 are the server's own values, sent back as they
  // came.
  const QStringList queries{"limit=100", "cursor=o100&limit=100", "cursor=o200&limit=100"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sent[i]["query"].toString(), queries[i]);
  // The server refuses a limit of 500 outright instead of lowering it, so a larger page size in
  // the client would fail the load.
  EXPECT_EQ(server.plain("GET", "/api/v1/me/executives?limit=500", {}, server.signIn()).status, 400);
}
