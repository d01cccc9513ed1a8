// The handover banner against the stand-in server: a movable call of the user on another
// device is offered (named by the device, or "another device" without a name), a call that
// cannot move is not, and a failed read keeps the offer shown.
#include "app/call/ui/call_ui_texts.h"
#include "app/call/ui/handover_banner_state.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::call;
using namespace tarn::call::ui;

namespace {

TEST(HandoverBanner, OffersAMovableCallOnAnotherDeviceAndKeepsItThroughAFailedRead) {
  test::SignedInSession s;
  s.signIn();
  s.server.control("POST", QStringLiteral("calls/live"),
                   QJsonObject{{"sip_call_id", "x-1"},
                               {"call_id", "srv-x1"},
                               {"device_id", "dev-desk"},
                               {"movable", false},
                               {"other_name", "Not movable"}});
  HandoverBannerState banner;
  banner.setContainer(s.container.get());
  test::runTask(banner.refresh());
  EXPECT_FALSE(banner.shown());

  s.server.control("POST", QStringLiteral("calls/live"),
                   QJsonObject{{"sip_call_id", "x-2"},
                               {"call_id", "srv-x2"},
                               {"device_id", "dev-desk"},
                               {"device_name", "Desk phone"},
                               {"other_number", "+4930123"}});
  installAppText([](const QString& key, const QVariantMap& args) {
    return args.isEmpty() ? key : key + u':' + args.value(QStringLiteral("device")).toString();
  });
  test::runTask(banner.refresh());
  ASSERT_TRUE(banner.shown());
  EXPECT_EQ(banner.title(), "app.handover.elsewhere:Desk phone");
  EXPECT_EQ(banner.subtitle(), "+4930123");

  s.server.addFault(QJsonObject{{"path", "/api/v1/me/live-calls"}, {"mode", "fail"}, {"status", 500}});
  test::runTask(banner.refresh());
  EXPECT_TRUE(banner.shown());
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
