// The platform's REST groups: one per ApiClient, kept; the office status record.
#include "app/core/http/rest_groups.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::core;

// The references are compared by address, so this checks identity: one client gives the same
// object twice, a second client gives another. The casts to RestGroup* bring two group types to
// their common base, without which the pointers could not be compared.
TEST(RestGroups, EachIsMadeOnceAndKeptByItsClient) {
  ApiClient api(nullptr, QStringLiteral("https://velk.example.com"));
  ApiClient other(nullptr, QStringLiteral("https://other.example.com"));
  EXPECT_EQ(&vipApi(api), &vipApi(api));
  EXPECT_NE(static_cast<RestGroup*>(&vipApi(api)), static_cast<RestGroup*>(&callsApi(api)));
  EXPECT_NE(&crmApi(api), &crmApi(other));
  EXPECT_EQ(accountApi(other).baseUrl(), QStringLiteral("https://other.example.com"));
}

TEST(RestGroups, OfficeStatusIsReadStrictly) {
  // The second site has a state outside the known ones and no "since", and it must still be read.
  const auto status = OfficeStatus::fromJson(QJsonDocument::fromJson(R"({"offline":true,"ring_mobile":false,"sites":[
      {"live_devices":3,"name":"HQ","peak_devices":9,"state":"online","since":"2025-01-02T03:04:05.123456Z"},
      {"live_devices":0,"name":"Depot","peak_devices":1,"state":"flooded","site_id":"s2"}]})")
                                                 .object());
  EXPECT_TRUE(status.offline);
  ASSERT_EQ(status.sites.size(), 2);
  EXPECT_EQ(status.sites[0].state.value(), tarn::types::OfficeState::online);
  // Only the typed value falls back to unknownValue; the text the server sent is kept beside it.
  EXPECT_EQ(status.sites[1].state.value(), tarn::types::OfficeState::unknownValue);
  // An unknown state is written back as it came.
  EXPECT_EQ(status.toJson().value("sites").toArray()[1].toObject().value("state").toString(),
            QStringLiteral("flooded"));
  // Each text breaks one rule: no "offline", no "sites", a site without "live_devices", and
  // "offline" as text instead of a boolean.
  const char* bad[] = {
      R"({"ring_mobile":false,"sites":[]})",
      R"({"offline":true,"ring_mobile":false})",
      R"({"offline":true,"ring_mobile":false,"sites":[{"name":"HQ","peak_devices":1,"state":"online"}]})",
      R"({"offline":"yes","ring_mobile":false,"sites":[]})",
  };
  for (const char* text : bad)
    EXPECT_THROW(OfficeStatus::fromJson(QJsonDocument::fromJson(text).object()), DecodeError) << text;
}
