// The eSIM service and the detail page's actions over the app's REST client and the stand-in
// server: paging (and its bound against an endless cursor), the install code once, refusals of
// the code and of the data switch, and a failed reload.
#include "app/core/accounts/account_providers.h"
#include "app/extensions/esim/esim_screens.h"
#include "app/extensions/esim/my_esims.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::extensions;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// Builds one record as the server would list it. An empty install object stands for an available
// code, and withData set to false leaves the data key out altogether. The data switch starts on,
// which the toggle checks below rely on.
QJsonObject esim(const QString& id, const QString& kind = QStringLiteral("sponsored"), QJsonObject install = {},
                 bool withData = true) {
  QJsonObject o{{"countries", QJsonArray{"DE"}},
                {"extension", QJsonObject{{"id", "x1"}, {"number", "201"}}},
                {"id", id},
                {"install", install.isEmpty() ? QJsonObject{{"available", true}} : install},
                {"kind", kind},
                {"state", "ready_to_install"}};
  if (withData) o.insert("data", QJsonObject{{"data_enabled", true}, {"remaining_bytes", 1000}, {"total_bytes", 5000}});
  return o;
}

// The ids run from e0 to e(n-1), so the first and last id show whether the pages were joined in
// order.
QJsonArray many(int n) {
  QJsonArray out;
  for (int i = 0; i < n; ++i) out.append(esim(QStringLiteral("e%1").arg(i)));
  return out;
}

// Every log line written while it lives.
class LogLines {
 public:
  // Qt takes a plain function pointer as handler, so the lambda can capture nothing and the lines
  // go to a static list. That list outlives the object, hence the clearing here. Lines are kept
  // and not passed on to the previous handler.
  LogLines() {
    lines().clear();
    previous_ =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) { lines().append(line); });
  }
  // Puts the earlier handler back, so later tests log as before. The collected lines stay until
  // the next LogLines is built.
  ~LogLines() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList all;
    return all;
  }

 private:
  QtMessageHandler previous_;
};

class EsimsOnServer : public tarn::test::SignedInServerTest {
 protected:
  std::shared_ptr<MyEsimService> service() { return container.read(myEsimServiceProvider); }
  // Matches the exact path, so install and data requests, whose paths are longer, are not counted
  // as list pages.
  QJsonArray listRequests() {
    QJsonArray out;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString() == "/api/v1/me/esims") out.append(r);
    return out;
  }
};

TEST_F(EsimsOnServer, LoadAllWalksThePagesInOrderAndStopsAtFifty) {
  // With a limit of 200, 450 records need three requests: 200, 200 and 50.
  server.control("POST", "esims", {{"esims", many(450)}});
  const QList<MyEsim> all = runTask(service()->loadAll());
  ASSERT_EQ(all.size(), 450);
  EXPECT_EQ(all.first().id, "e0");
  EXPECT_EQ(all.last().id, "e449");
  const QJsonArray asked = listRequests();
  ASSERT_EQ(asked.size(), 3);
  EXPECT_EQ(QUrlQuery(asked.at(0).toObject().value("query").toString()).queryItemValue("limit"), "200");
  // The first request must carry no cursor. The second hands back the one from the first reply,
  // which on this server is the count already delivered, "200".
  EXPECT_FALSE(QUrlQuery(asked.at(0).toObject().value("query").toString()).hasQueryItem("cursor"));
  EXPECT_EQ(QUrlQuery(asked.at(1).toObject().value("query").toString()).queryItemValue("cursor"), "200");

  // A server that always answers a cursor is asked 50 times and no more.
  server.control("POST", "esims", {{"esims", many(2)}, {"endless", true}});
  // Drops the three requests of the first load, so the count below covers the second load only.
  server.clearRequests();
  runTask(service()->loadAll());
  EXPECT_EQ(listRequests().size(), kEsimMaxPages);
}

TEST_F(EsimsOnServer, InstallCodeOnceThenRefusedAndIdsEncodedInThePath) {
  const QJsonObject revoked{{"available", false}, {"reason", "revoked"}};
  // The first id holds a slash and a question mark. Put into the path unencoded, they would split
  // it and start a query, and the request would reach another route.
  server.control("POST", "esims", {{"esims", QJsonArray{esim("a/b?c"), esim("gone", "sponsored", revoked)}}});
  const EsimInstallCode code = runTask(service()->requestInstallCode("a/b?c"));
  EXPECT_EQ(code.smdpAddress, "smdp.example.test");
  EXPECT_EQ(code.matchingId.reveal(), "MATCH-a/b?c");
  bool pathSeen = false;
  for (const QJsonValue& r : server.requests())
    pathSeen = pathSeen || r.toObject().value("path").toString() == "/api/v1/me/esims/a%2Fb%3Fc/install";
  // The path is compared in its encoded form: "a/b?c" must arrive as the single segment
  // "a%2Fb%3Fc".
  EXPECT_TRUE(pathSeen);

  // The first row depends on the successful request above, which used up that record's code. The
  // second is refused by its install reason, and the third names an id the server does not list.
  const struct {
    QString id;
    EsimInstallRefusal refusal;
  } refusals[] = {{"a/b?c", EsimInstallRefusal::alreadyIssued},
                  {"gone", EsimInstallRefusal::revoked},
                  {"nobody", EsimInstallRefusal::notFound}};
  for (const auto& c : refusals) {
    try {
      runTask(service()->requestInstallCode(c.id));
      // Reached only when nothing was thrown. An exception of another type is not caught below and
      // fails the test as well.
      ADD_FAILURE() << "no refusal for " << c.id.toStdString();
    } catch (const EsimInstallError& e) {
      EXPECT_EQ(e.refusal(), c.refusal) << c.id.toStdString();
    }
  }
}

TEST_F(EsimsOnServer, DataSwitchAndItsRefusals) {
  server.control("POST", "esims", {{"esims", QJsonArray{esim("s1"), esim("c1", "company")}}});
  runTask(service()->setDataEnabled("s1", false));
  // Reading the list again shows that the server stored the change, not just that the call
  // returned.
  const QList<MyEsim> all = runTask(service()->loadAll());
  EXPECT_FALSE(all.first().data->dataEnabled);

  // Rows without a fault are refused by the server itself: a company record has no switch for the
  // user, and "zz" is not listed. The 429 row is told apart by the code in its body, while a 503
  // without a code falls back to failed.
  const struct {
    QString id;
    QJsonObject fault;
    EsimDataRefusal refusal;
  } cases[] = {
      {"c1", {}, EsimDataRefusal::unavailable},
      {"zz", {}, EsimDataRefusal::notFound},
      {"s1",
       {{"method", "POST"},
        {"path", "/api/v1/me/esims/s1/data"},
        {"status", 429},
        {"count", 1},
        {"body", QJsonObject{{"code", "VELK-MYESIM-DATA-RATE-LIMITED"}}}},
       EsimDataRefusal::rateLimited},
      {"s1",
       {{"method", "POST"}, {"path", "/api/v1/me/esims/s1/data"}, {"status", 503}, {"count", 1}},
       EsimDataRefusal::failed},
  };
  for (const auto& c : cases) {
    // A count of 1 limits the fault to the next matching request, so it cannot leak into the
    // following row.
    if (!c.fault.isEmpty()) server.control("POST", "faults", c.fault);
    try {
      runTask(service()->setDataEnabled(c.id, true));
      ADD_FAILURE() << "no refusal for " << c.id.toStdString();
    } catch (const EsimDataError& e) {
      EXPECT_EQ(e.refusal(), c.refusal) << c.id.toStdString();
    }
  }
}

TEST_F(EsimsOnServer, ThePageActsOnItsOwnRecordAndAFailedReloadShowsTheError) {
  server.control("POST", "esims", {{"esims", QJsonArray{esim("s1")}}});
  // A page opened before the list is in takes its record once it is; an unknown id says so.
  MyEsimDetailState early;
  early.setContainer(&container);
  early.setEsimId("s1");
  MyEsimDetailState unknown;
  unknown.setContainer(&container);
  unknown.setEsimId("zz");
  // Both pages start before the list has loaded. Missing may be reported only once the list is in,
  // otherwise a page would briefly deny a record that exists.
  ASSERT_TRUE(waitUntil([&] { return early.found() && unknown.missing(); }, std::chrono::seconds(15)));
  EXPECT_FALSE(early.missing());
  MyEsimListState list;
  list.setContainer(&container);
  list.start();
  ASSERT_TRUE(waitUntil([&] { return list.phase() == "list"; }, std::chrono::seconds(15)));
  EXPECT_TRUE(container.read(hasEsimsProvider));

  MyEsimDetailState page;
  page.setContainer(&container);
  page.setEsimId("s1");
  // No waiting here: the list is already loaded in this container, so the page finds its record at
  // once.
  ASSERT_TRUE(page.found());
  // An unreadable code reply: failed, the code not kept.
  server.control("POST", "faults",
                 {{"method", "POST"},
                  {"path", "/api/v1/me/esims/s1/install"},
                  {"status", 200},
                  {"count", 1},
                  {"body", QJsonObject{{"activation_code", 5}}}});
  // The reply has status 200, but its code is a number and the other fields are absent, so
  // decoding fails. The fault answers in the server's place, so the one-time code is not used up
  // and the request further down still succeeds.
  page.requestCode();
  ASSERT_TRUE(waitUntil([&] { return !page.installBusy(); }, std::chrono::seconds(15)));
  EXPECT_FALSE(page.hasCode());
  EXPECT_EQ(page.installRefusalKey(), "app.myesim.why_failed");

  // Must be in place before the code is requested, so that lines logged during the request are
  // caught too.
  LogLines logs;
  MyEsimDetailState again;
  again.setContainer(&container);
  again.setEsimId("s1");
  again.requestCode();
  ASSERT_TRUE(waitUntil([&] { return !again.installBusy(); }, std::chrono::seconds(15)));
  ASSERT_TRUE(again.hasCode());
  // The text is "LPA:1$", the address, "$" and the matching id, the form a phone reads from an
  // eSIM QR code.
  EXPECT_EQ(again.qrText(), "LPA:1$smdp.example.test$MATCH-s1");
  // Logs a record with the same matching id on purpose. The list then holds at least one line that
  // would show the code if the text form did not hide it, so the search below cannot pass on an
  // empty log.
  qInfo().noquote() << "[test] the code as its record prints:"
                    << EsimInstallCode::fromJson(QJsonObject{{"activation_code", "LPA:1$x$MATCH-s1"},
                                                             {"id", "s1"},
                                                             {"issued_at", "t"},
                                                             {"matching_id", "MATCH-s1"},
                                                             {"qr_payload", ""},
                                                             {"smdp_address", "x"}})
                           .toString();

  // The record starts with data on, so one toggle must end with it off.
  again.toggleData();
  ASSERT_TRUE(waitUntil([&] { return !again.dataBusy(); }, std::chrono::seconds(15)));
  EXPECT_FALSE(again.dataOn());
  EXPECT_EQ(again.dataRefusalKey(), "");
  // The code reached no log line.
  EXPECT_FALSE(LogLines::lines().isEmpty());
  for (const QString& line : LogLines::lines()) EXPECT_FALSE(line.contains("MATCH-s1")) << line.toStdString();

  // The list reloads after the switch; a reload that fails shows the error.
  ASSERT_TRUE(waitUntil(
      [&] {
        // The value may be read only in the data state, so isData() has to be tested first while
        // the reload is still running.
        const auto v = container.read(myEsimsProvider);
        return v.isData() && !v.value().first().data->dataEnabled;
      },
      std::chrono::seconds(15)));
  server.control("POST", "faults", {{"method", "GET"}, {"path", "/api/v1/me/esims"}, {"status", 500}, {"count", 1}});
  list.refresh();
  ASSERT_TRUE(waitUntil([&] { return !list.refreshing(); }, std::chrono::seconds(15)));
  // A failed reload replaces the list already shown: the phase turns to failed and the account no
  // longer counts as having eSIMs, although one was loaded before.
  EXPECT_EQ(list.phase(), "failed");
  EXPECT_FALSE(container.read(hasEsimsProvider));
}

}  // namespace
