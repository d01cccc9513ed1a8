// The phone a scanned code names: only a velk://hotdesk link with a well-formed device id.
#include "app/settings/hotdesk/hot_desk.h"

#include <gtest/gtest.h>

using tarn::settings::hotDeskDeviceOfCode;

TEST(HotDeskCodes, OnlyAHotDeskLinkWithAWellFormedIdNamesAPhone) {
  const QString id = QStringLiteral("3f2c1a9e-5b7d-4c8e-9a10-2b3c4d5e6f70");
  // The accepted rows show the tidying: outer spaces go, also those written as %20, scheme and
  // host match in any case, and an upper-case id comes back in lower case. The others each miss
  // one thing: an id of the right form, the device parameter, the hotdesk host or the velk scheme.
  // A bare id without its link names no phone either.
  const struct {
    QString code;
    std::optional<QString> device;
  } cases[] = {
      {QStringLiteral("velk://hotdesk?device=") + id, id},
      {QStringLiteral("  VELK://HotDesk?device=") + id.toUpper() + QStringLiteral("  "), id},
      {QStringLiteral("velk://hotdesk?device=%20") + id + QStringLiteral("%20"), id},
      {QStringLiteral("velk://hotdesk?device=0123"), std::nullopt},
      {QStringLiteral("velk://hotdesk?device=..%2F..%2F..%2Fetc%2Fpasswd%2F0123456789012345678"), std::nullopt},
      {QStringLiteral("velk://hotdesk"), std::nullopt},
      {QStringLiteral("velk://home?device=") + id, std::nullopt},
      {QStringLiteral("https://hotdesk/?device=") + id, std::nullopt},
      {id, std::nullopt},
      {QString(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(hotDeskDeviceOfCode(c.code), c.device) << c.code.toStdString();
}
