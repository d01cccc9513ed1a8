/*
 * Checks number clean-up, reply decoding and list toggling for VIP callers by direct calls on
 * literal input, with no server or shared state.
 */
#include "app/core/history/vip_callers.h"

#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::recents;

TEST(VipCallers, NumberCheck) {
  struct Case {
    const char* text;
    // Empty means the text is refused: 20 digits pass and 21 do not, while brackets, spaces, dots
    // and dashes are dropped.
    std::optional<QString> want;
  } cases[] = {
      {"+49 (30) 123-456", QStringLiteral("+4930123456")},
      {"[030.123.456]", QStringLiteral("030123456")},
      {"1", std::nullopt},
      {"123456789012345678901", std::nullopt},  // 21 digits
      {"12345678901234567890", QStringLiteral("12345678901234567890")},
      {"0301x", std::nullopt},
      {"\xD9\xA1\xD9\xA2\xD9\xA3", std::nullopt},  // Arabic-Indic digits are not kept
      {"++49", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseVipNumber(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST(VipCallers, RepliesAndToggle) {
  EXPECT_TRUE(vipCallersOf(QJsonObject{}).isEmpty());
  EXPECT_TRUE(vipCallersOf(QJsonDocument::fromJson(R"({"callers":null})").object()).isEmpty());
  EXPECT_EQ(vipCallersOf(QJsonDocument::fromJson(R"({"callers":["+491","200"]})").object()),
            (QStringList{"+491", "200"}));
  // A missing or null list reads as empty, but a wrongly typed list or element throws instead of
  // being skipped.
  EXPECT_THROW(vipCallersOf(QJsonDocument::fromJson(R"({"callers":[1]})").object()), tarn::core::DecodeError);
  EXPECT_THROW(vipCallersOf(QJsonDocument::fromJson(R"({"callers":"200"})").object()), tarn::core::DecodeError);

  QStringList full;
  for (int i = 0; i < kMaxVipCallers; ++i) full.append(QString::number(1000 + i));
  // Entries start at 1000, so "99" is new: adding to a full list gives no list, while removing
  // still works.
  EXPECT_EQ(toggledVipList(full, QStringLiteral("99"), false), std::nullopt);
  EXPECT_EQ(toggledVipList(full, QStringLiteral("1000"), true)->size(), kMaxVipCallers - 1);
  EXPECT_EQ(toggledVipList({"1"}, QStringLiteral("2"), false), (QStringList{"1", "2"}));
}
