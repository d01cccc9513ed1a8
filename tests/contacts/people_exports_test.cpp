// The export files' cleaning of names, numbers and ids, their limits, and that this host
// shares no folder (so nothing is written).
#include "app/core/directory/people_exports.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace tarn::contacts;

namespace {

// Cleans single texts first, then builds the recipients and people files from lists that mix
// usable entries with bad ids and names that clean to nothing. The lists also run past their
// limits, and the files still come out exactly full, which shows that dropped entries do not use
// up places.
TEST(PeopleExports, NamesIdsAndKeysAreCleaned) {
  EXPECT_EQ(cleanDisplayName(std::nullopt), std::nullopt);
  // Direction marks, control characters and blanks leave nothing, which gives nullopt rather than
  // an empty name.
  EXPECT_EQ(cleanDisplayName(QStringLiteral("\u200e\u202a\t\x7f ")), std::nullopt);
  EXPECT_EQ(cleanDisplayName(QStringLiteral(" An\u200fn\u0007a ")), QStringLiteral("Anna"));
  EXPECT_EQ(cleanDisplayName(QString(100, u'x'))->size(), 80);
  // Counted in code points: a name of emoji is cut after 80 of them.
  QString emoji;
  // Each emoji takes two UTF-16 units, so 80 of them fill 160; a cut by QString length would keep
  // only 40.
  for (int i = 0; i < 90; ++i) emoji += QString::fromUcs4(U"\U0001F600", 1);
  EXPECT_EQ(cleanDisplayName(emoji)->toUcs4().size(), 80);

  EXPECT_TRUE(isExportableId(QStringLiteral("u-1")));
  EXPECT_FALSE(isExportableId(QStringLiteral("u_1")));
  EXPECT_FALSE(isExportableId(QString(65, u'a')));
  // Underscores are allowed here, unlike in ids. Different keys can meet: "a/b" and "a b" both
  // give "a_b".
  EXPECT_EQ(sanitizeCacheKey(QStringLiteral("a/b c-d_e")), "a_b_c-d_e");
  EXPECT_EQ(sanitizeCacheKey(QString()), "default");
}

TEST(PeopleExports, RecipientsPeopleAndRooms) {
  QList<ExportPerson> people{
      {"u-1", "Ann", {"+41 (44) 000.10-10", "+4144000 1010", "12+3", "20a", "201", "202", "203", "204"}},
      {"u_2", "Bad id", {"1"}},
      {"u-3", "\u200e", {"1"}},
  };
  const QJsonObject recipients = buildRecipientsJson(people);
  EXPECT_EQ(recipients["v"].toInt(), 1);
  const QJsonArray list = recipients["people"].toArray();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0]["id"].toString(), "u-1");
  // The first two spellings reduce to the same number and count once. "12+3" and "20a" are
  // dropped, and 204 would be a fifth number where four are kept.
  EXPECT_EQ(list[0]["x"].toArray(), (QJsonArray{"+41440001010", "201", "202", "203"}));

  for (int i = 0; i < kExportPeopleLimit + 1; ++i) people.append({QStringLiteral("g-%1").arg(i), "G", {}});
  EXPECT_EQ(buildRecipientsJson(people)["people"].toArray().size(), kExportPeopleLimit);
  QList<std::pair<QString, QString>> rooms{{"r-1", " Sales "}, {"r_2", "Bad"}, {"r-3", "\t"}};
  for (int i = 0; i < kExportRoomsLimit + 1; ++i) rooms.append({QStringLiteral("x-%1").arg(i), "Room"});
  const QJsonObject file = buildPeopleJson(people, rooms, {"u-1"});
  EXPECT_EQ(file["people"].toObject().size(), kExportPeopleLimit);
  EXPECT_EQ(file["people"].toObject()["u-1"].toObject(), (QJsonObject{{"n", "Ann"}, {"p", true}}));
  EXPECT_EQ(file["people"].toObject()["g-0"].toObject()["p"].toBool(), false);
  EXPECT_EQ(file["rooms"].toObject().size(), kExportRoomsLimit);
  EXPECT_EQ(file["rooms"].toObject()["r-1"].toObject(), (QJsonObject{{"t", "Sales"}, {"g", true}}));
  EXPECT_FALSE(file["rooms"].toObject().contains("r_2"));

  // Nothing is overridden in this container, so the values read are the host's own.
  tarn::platform::ProviderContainer container;
  EXPECT_EQ(container.read(sharedExportFolderProvider), std::nullopt);
  EXPECT_FALSE(container.read(recipientsExportEnabledProvider));
}

}  // namespace
