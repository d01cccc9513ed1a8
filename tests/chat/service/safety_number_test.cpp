// The safety number's digit groups and code.
#include "app/chat/service/e2e/safety_number.h"

#include <gtest/gtest.h>

namespace tarn::chat {
namespace {

TEST(SafetyNumber, GroupsAndCode) {
  struct Case {
    QByteArray bytes;
    QStringList groups;
  };
  const QString zeros = QStringLiteral("00000");
  const Case cases[] = {
      // 32 bytes: six chunks, the last two bytes play no part.
      {QByteArray(32, '\0'), QStringList(12, zeros)},
      // 2^40 - 1 = 1099511627775 is reduced modulo 10^10 first.
      {QByteArray(5, '\xff'), {QStringLiteral("95116"), QStringLiteral("27775")}},
      // Big-endian: the last byte is the lowest.
      {QByteArray::fromHex("0000000001"), {zeros, QStringLiteral("00001")}},
      {QByteArray::fromHex("0000000100"), {zeros, QStringLiteral("00256")}},
      // Shorter than one chunk: no groups.
      {QByteArray(4, '\x07'), {}},
      // A tail after a full chunk is ignored.
      {QByteArray::fromHex("00000000020303"), {zeros, QStringLiteral("00002")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(safetyGroups(c.bytes), c.groups) << c.bytes.toHex().constData();
    EXPECT_EQ(safetyCode(c.bytes), QStringLiteral("velk-e2e:1:") + c.groups.join(QString()))
        << c.bytes.toHex().constData();
  }
  EXPECT_EQ(safetyCode(QByteArray(32, '\0')), QStringLiteral("velk-e2e:1:") + QString(60, u'0'));
}

}  // namespace
}  // namespace tarn::chat
