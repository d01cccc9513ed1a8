// The handover banner against the stand-in server: while the user's own presence says on a
// call and this device has none, a movable call of the user on another device is offered (read
// at once and every 20 s; named by the device, or "another device" without a name), a call that
// cannot move is not, a failed read keeps the offer shown, and the end of the call elsewhere
// takes the offer away.
#include "app/callscreen/call_on_other_device.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/handover_banner_state.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/state/me_profile_state.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>

using namespace tarn;
using namespace tarn::call;
using namespace tarn::call::ui;
using test::waitUntil;

namespace {

int liveCallReads(test::SignedInSession& s) {
  int n = 0;
  for (const QJsonValue& r : s.server.control("GET", QStringLiteral("requests")).toArray())
    if (r.toObject().value("path").toString() == u"/api/v1/me/live-calls") ++n;
  return n;
}

void setOwnPresenceOnCall(test::SignedInSession& s, bool onCall) {
  s.publish(QStringLiteral("presence.changed"),
            QJsonObject{{"user_id", "u-demo"}, {"status", "available"}, {"on_call", onCall}});
}

TEST(HandoverBanner, OffersAMovableCallOnAnotherDeviceWhileTheUserIsOnACallElsewhere) {
  test::SignedInSession s;
  auto& c = *s.container;
  platform::Subscription feed = c.listen(contacts::presenceFeedProvider, [](bool) {});
  installAppText([](const QString& key, const QVariantMap& args) {
    return args.isEmpty() ? key : key + u':' + args.value(QStringLiteral("device")).toString();
  });
  HandoverBannerState banner;
  banner.setContainer(&c);
  banner.start();
  s.signIn();
  ASSERT_TRUE(waitUntil([&] { return c.read(contacts::directoryPresenceProvider).live; }));
  ASSERT_TRUE(waitUntil([&] { return c.read(types::meProfileProvider).has_value(); }));
  // Not on a call by the user's presence: nothing is asked.
  const int before = liveCallReads(s);
  s.clock.advance(CallOnOtherDeviceController::kRefreshEvery);
  test::spin();
  EXPECT_FALSE(c.read(callElsewhereProvider));
  EXPECT_EQ(liveCallReads(s), before);

  // Only now a call elsewhere: the stand-in's presence says on a call while it holds one, so a
  // presence read after this would tell the same as the event below.
  s.server.control("POST", QStringLiteral("calls/live"),
                   QJsonObject{{"sip_call_id", "x-1"},
                               {"call_id", "srv-x1"},
                               {"device_id", "dev-desk"},
                               {"movable", false},
                               {"other_name", "Not movable"}});
  setOwnPresenceOnCall(s, true);
  ASSERT_TRUE(waitUntil([&] { return c.read(callElsewhereProvider); }));
  ASSERT_TRUE(waitUntil([&] { return liveCallReads(s) == before + 1; }));
  test::spin();
  EXPECT_FALSE(banner.shown());  // the only call cannot move

  s.server.control("POST", QStringLiteral("calls/live"),
                   QJsonObject{{"sip_call_id", "x-2"},
                               {"call_id", "srv-x2"},
                               {"device_id", "dev-desk"},
                               {"device_name", "Desk phone"},
                               {"other_number", "+4930123"}});
  // A tick while the first read's answer is still on its way is skipped (one read at a time):
  // the clock goes on until a read sees the second call.
  ASSERT_TRUE(waitUntil([&] {
    if (!banner.shown()) s.clock.advance(CallOnOtherDeviceController::kRefreshEvery);
    return banner.shown();
  }));
  EXPECT_EQ(banner.title(), "app.handover.elsewhere:Desk phone");
  EXPECT_EQ(banner.subtitle(), "+4930123");
  const int shownAt = liveCallReads(s);

  s.server.addFault(QJsonObject{{"path", "/api/v1/me/live-calls"}, {"mode", "fail"}, {"status", 500}});
  s.clock.advance(CallOnOtherDeviceController::kRefreshEvery);
  ASSERT_TRUE(waitUntil([&] { return liveCallReads(s) == shownAt + 1; }));
  test::spin();
  EXPECT_TRUE(banner.shown());

  // The call elsewhere ended: no offer, and no more reads.
  s.server.setState(QJsonObject{{"calls.live", QJsonArray()}});
  setOwnPresenceOnCall(s, false);
  ASSERT_TRUE(waitUntil([&] { return !banner.shown(); }));
  s.clock.advance(CallOnOtherDeviceController::kRefreshEvery * 2);
  test::spin();
  EXPECT_EQ(liveCallReads(s), shownAt + 1);
  installAppText({});
}

TEST(HandoverBanner, TitleAndSubtitleOfAnOffer) {
  LiveCallOnDevice offer;
  offer.movable = true;
  offer.otherName = QStringLiteral("Ana");
  offer.otherNumber = QStringLiteral("100");
  EXPECT_EQ(handoverBannerText(offer),
            (HandoverBannerText{QStringLiteral("app.handover.elsewhere_other"), QString(), QStringLiteral("Ana")}));
  offer.deviceName = QStringLiteral(" Mobile ");
  offer.otherName.reset();
  EXPECT_EQ(handoverBannerText(offer), (HandoverBannerText{QStringLiteral("app.handover.elsewhere"),
                                                           QStringLiteral("Mobile"), QStringLiteral("100")}));
}

}  // namespace
