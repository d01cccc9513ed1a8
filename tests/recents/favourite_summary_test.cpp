// The tray's favourites: colleagues and contacts merged, cleaned to one dialable line each,
// by name and ten at most.
#include "app/recents/favourite_summary.h"
#include "app/core/directory/directory_records.h"

#include <gtest/gtest.h>

using namespace tarn::recents;
using tarn::contacts::BookContact;
using tarn::contacts::ContactBook;
using tarn::contacts::DirectoryEntry;
using tarn::types::TrayPresence;

namespace {
DirectoryEntry colleague(const char* id, const QString& name, const char* number) {
  DirectoryEntry e;
  e.userId = QString::fromUtf8(id);
  e.name = name;
  e.extension = QString::fromUtf8(number);
  return e;
}
BookContact contact(const char* id, const char* name, const char* phone, const char* mobile = "") {
  BookContact c;
  c.book = ContactBook::company;
  c.id = QString::fromUtf8(id);
  c.displayName = QString::fromUtf8(name);
  c.phone = QString::fromUtf8(phone);
  c.mobile = QString::fromUtf8(mobile);
  return c;
}
}  // namespace

TEST(FavouriteSummary, ThePresenceOfAStatus) {
  // A status outside the known ones shows no presence, busy and the empty text included.
  const std::pair<const char*, TrayPresence> cases[] = {
      {"available", TrayPresence::available}, {"away", TrayPresence::away},
      {"lunch", TrayPresence::away},          {"business_trip", TrayPresence::away},
      {"do_not_disturb", TrayPresence::dnd},  {"offline", TrayPresence::none},
      {"busy", TrayPresence::none},           {"", TrayPresence::none}};
  for (const auto& [status, presence] : cases) EXPECT_EQ(trayPresenceOf(QString::fromUtf8(status)), presence) << status;
}

TEST(FavouriteSummary, ColleaguesThenContactsCleanedAndSortedByName) {
  // Six colleagues, three kept: u-2 has a letter in its number, u-4 has an empty name after
  // cleaning, and u-6 isn't among the ids passed in.
  const QList<DirectoryEntry> directory{
      colleague("u-1", QStringLiteral("Bert"), "+49 (30) 123-45"),
      colleague("u-2", QStringLiteral("Letters"), "12a"),  // no dialable number
      colleague("u-3", QStringLiteral("adam"), "204"),
      colleague("u-4", QStringLiteral("\u0001\t "), "205"),  // nothing left of the name
      colleague("u-5", QString(70, u'x'), "206"),
      colleague("u-6", QStringLiteral("Not starred"), "207"),
  };
  // u-5 has no entry here and comes out with no presence and false.
  const QHash<QString, FavouritePresence> presence{{"u-1", {TrayPresence::away, false}},
                                                   {"u-3", {TrayPresence::none, true}}};
  // 2 0 4 cleans to 204, which adam already has, so pb-1 is dropped and the colleague wins. Cara
  // has no phone, so the mobile number is used.
  const QList<BookContact> contacts{contact("pb-1", "Same as Adam", "2 0 4"),  // a colleague has the number
                                    contact("pb-2", "Cara", "", "+41 79.000.40.40"), contact("pb-3", "No number", "")};
  const QList<FavouriteEntry> out = mergeFavourites({"u-1", "u-2", "u-3", "u-4", "u-5"}, directory, presence, contacts);
  // Sorted without regard to case, so adam comes before Bert although a lower-case a has the
  // higher code. The 70 x are cut to 64.
  const QList<FavouriteEntry> expected{
      {QStringLiteral("adam"), QStringLiteral("204"), TrayPresence::none, true},
      {QStringLiteral("Bert"), QStringLiteral("+493012345"), TrayPresence::away, false},
      {QStringLiteral("Cara"), QStringLiteral("+41790004040"), TrayPresence::none, false},
      {QString(64, u'x'), QStringLiteral("206"), TrayPresence::none, false}};
  EXPECT_EQ(out, expected);
}

// The directory runs opposite to the wanted order, so the sort has to come before the cut. Cutting
// first would keep the names from L to c, and sorting by code would put the upper-case names in
// front.
TEST(FavouriteSummary, TwelveFavouritesGiveTheFirstTenByName) {
  QList<DirectoryEntry> directory;
  QSet<QString> ids;
  for (int i = 0; i < 12; ++i) {
    const QString id = QStringLiteral("u-%1").arg(i);
    // Names "L" down to "A", every other one in lower case.
    QString name(1, QChar(u'L' - i));
    // Odd steps are lower case: L, k, J, i and so on down to a at i = 11. After sorting, k and L
    // are the two left out.
    if (i % 2) name = name.toLower();
    DirectoryEntry e;
    e.userId = id;
    e.name = name;
    e.extension = QString::number(300 + i);
    directory.append(e);
    ids.insert(id);
  }
  const QList<FavouriteEntry> out = mergeFavourites(ids, directory, {}, {});
  ASSERT_EQ(out.size(), kTrayFavourites);
  QString names;
  for (const FavouriteEntry& f : out) names += f.name;
  EXPECT_EQ(names, QStringLiteral("aBcDeFgHiJ"));
}
