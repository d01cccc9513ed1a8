// What the forwarding editor reads from the stand-in server as each page opens it: the
// forwarding page the statuses alone, the office-hours page the link with them, and neither
// for a sign-in of this device's phone only (the page then says a user sign-in is needed).
#include "app/recents/forwarding_view_model.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>

using tarn::test::waitUntil;

namespace {

class ForwardingReads : public tarn::test::SignedInServerTest {
 protected:
  void TearDown() override { tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedIn{"demo@example.com"}); }
  int readsOf(const QString& path) {
    int n = 0;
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
    server.clearRequests();
    tarn::recents::ForwardingEditorViewModel vm;
    vm.setContainer(&container);
    vm.setWithOfficeLink(c.withOfficeLink);
    vm.start();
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

}  // namespace
