// What the forwarding editor reads from the stand-in server as each page opens it: the
// forwarding page the statuses alone, the office-hours page the link with them, and neither
// for a sign-in of this device's phone only (the page then says a user sign-in is needed).
#include "app/recents/forwarding_screen_state.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>

using tarn::test::waitUntil;

namespace {

class ForwardingReads : public tarn::test::SignedInServerTest {
 protected:
  // The auth instance is shared beyond one test, and the table below ends on a device-only
  // sign-in, so a plain sign-in is put back for whatever runs next.
  void TearDown() override { tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedIn{"demo@example.com"}); }
  int readsOf(const QString& path) {
    int n = 0;
    // The path must match whole: a GET of /api/v1/me/status/schedule does not count as one of
    // /api/v1/me/status.
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == u"GET" && v["path"].toString() == path) ++n;
    return n;
  }
};

TEST_F(ForwardingReads, EachPageReadsWhatItShows) {
  const struct {
    const char* page;
    bool deviceOnly;
    bool withOfficeLink;
    int statusReads;
    int linkReads;
  } cases[] = {{"forwarding", false, false, 1, 0},
               {"office hours", false, true, 1, 1},
               {"forwarding, device only", true, false, 0, 0},
               {"office hours, device only", true, true, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedIn{"demo@example.com", c.deviceOnly});
    // Counts start afresh for each case; without this the office-hours row would find 2 status
    // reads, its own and that of the row before.
    server.clearRequests();
    tarn::recents::ForwardingEditorScreenState vm;
    vm.setContainer(&container);
    vm.setWithOfficeLink(c.withOfficeLink);
    vm.start();
    // The end of loading alone does not tell success from failure or from no read at all, hence
    // the separate checks that follow.
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    EXPECT_EQ(vm.signInNeeded(), c.deviceOnly);
    EXPECT_EQ(vm.ready(), !c.deviceOnly);
    EXPECT_FALSE(vm.loadFailed());
    EXPECT_EQ(readsOf(QStringLiteral("/api/v1/me/status")), c.statusReads);
    EXPECT_EQ(readsOf(QStringLiteral("/api/v1/me/status/schedule")), c.linkReads);
    if (c.deviceOnly) {
      vm.retry();  // nothing to read again
      EXPECT_FALSE(vm.loading());
      EXPECT_EQ(readsOf(QStringLiteral("/api/v1/me/status")), 0);
    }
  }
}

TEST_F(ForwardingReads, AChangedRuleIsThatOneRowOfItsCallersList) {
  tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedIn{"demo@example.com"});
  tarn::recents::ForwardingEditorScreenState vm;
  vm.setContainer(&container);
  vm.start();
  ASSERT_TRUE(waitUntil([&] { return vm.ready(); }));
  const auto& internal = vm.form()->rulesOf(QStringLiteral("internal"));
  const auto& external = vm.form()->rulesOf(QStringLiteral("external"));
  ASSERT_EQ(internal.size() + external.size(), 8);
  // The row is checked before use because it indexes the list below.
  const int row = internal.indexOf(QStringLiteral("internal.busy"));
  ASSERT_GE(row, 0);
  // The spies are attached only once the form is ready, so filling the lists is not counted.
  QSignalSpy changed(&internal, &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(&internal, &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(&internal, &QAbstractItemModel::modelReset);
  QSignalSpy otherChanged(&external, &QAbstractItemModel::dataChanged);

  // Here "external" is the kind of target, not the callers' list: the rule stays in the internal
  // list at the same row.
  vm.form()->setRuleKind(QStringLiteral("internal.busy"), QStringLiteral("external"));
  EXPECT_EQ(internal.at(row).kind, "external");
  EXPECT_TRUE(internal.at(row).takesNumber);
  ASSERT_EQ(changed.size(), 1);
  // Arguments 0 and 1 of dataChanged are the first and last changed index; both equal to row means
  // that row alone.
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), row);
  EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), row);
  EXPECT_EQ(inserted.size(), 0);
  // A reset would make an attached view rebuild all its rows.
  EXPECT_EQ(reset.size(), 0);
  EXPECT_EQ(otherChanged.size(), 0);
}

}  // namespace
