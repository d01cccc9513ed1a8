// The favourites row's tiles: favourite colleagues with an extension and starred contacts with
// a number, in the favourites' order, each once, then the numbers starred on the starred panel.
#include "app/contacts/favourites_row.h"

#include <gtest/gtest.h>

using namespace tarn::contacts;

namespace {

DirectoryEntry colleague(const QString& id, const QString& name, const QString& extension) {
  DirectoryEntry e;
  e.userId = id;
  e.name = name;
  e.extension = extension;
  return e;
}

BookContact contact(const QString& id, const QString& name, const QString& phone, const QString& mobile) {
  BookContact c;
  c.book = ContactBook::company;
  c.id = id;
  c.displayName = name;
  c.phone = phone;
  c.mobile = mobile;
  return c;
}

TEST(FavouritesRowRules, ColleaguesWithAnExtensionThenContactsWithANumber) {
  const QList<DirectoryEntry> directory{colleague("u-ines", "Ines", "204"), colleague("u-lobby", "Lobby", " "),
                                        colleague("u-bram", "Bram", "212")};
  DirectoryPresenceState presence;
  DirectoryPresence available;
  available.status = PresenceStatus::available;
  presence.presence.insert("u-bram", available);
  FavouritesState favourites;
  favourites.colleagues = {"u-bram", "u-lobby", "u-gone", "u-ines", "u-bram"};
  favourites.contacts = {{"c-mobile", "contact"}, {"c-none", "contact"}, {"c-unread", "contact"}};
  const QHash<QString, BookContact> contacts{{"c-mobile", contact("c-mobile", "Rita", "  ", "+4917099999")},
                                             {"c-none", contact("c-none", "Nobody", "", "")}};

  const QList<FavouriteTile> tiles = favouriteTiles(directory, presence, favourites, contacts);
  QStringList keys;
  for (const FavouriteTile& t : tiles) keys << t.tileKey;
  // No extension, not in the directory, no number, not read yet: no tile; a repeat: one.
  EXPECT_EQ(keys, (QStringList{"colleague-u-bram", "colleague-u-ines", "contact-c-mobile"}));
  EXPECT_EQ(tiles[0].dot, "available");
  EXPECT_EQ(tiles[1].dot, "offline");  // no presence known
  EXPECT_EQ(tiles[1].number, "204");
  // A contact with a blank phone and a mobile dials the mobile.
  EXPECT_EQ(tiles[2].label, "Rita");
  EXPECT_EQ(tiles[2].number, "+4917099999");
  EXPECT_EQ(tiles[2].book, "company");
  EXPECT_EQ(tiles[2].dot, "");

  EXPECT_TRUE(favouriteTiles(directory, presence, FavouritesState{}, contacts).isEmpty());
  EXPECT_EQ(contactNumbers(contact("c", "C", "+49 30", " 0170 ")), (QStringList{"+49 30", " 0170 "}));
  EXPECT_TRUE(contactNumbers(contact("c", "C", " ", "")).isEmpty());
}

// A starred number takes the name of the colleague whose extension it is exactly, shows no mark
// and dials itself; it stands beside that colleague's own tile (nothing is merged).
TEST(FavouritesRowRules, StarredNumbersFollowNamedByTheColleagueWithThatExtension) {
  const QList<DirectoryEntry> directory{colleague("u-ines", "Ines", "204"), colleague("u-bram", "Bram", "212"),
                                        colleague("u-ida", "Ida", "204")};
  DirectoryPresenceState presence;
  DirectoryPresence busy;
  busy.status = PresenceStatus::available;
  busy.onCall = true;
  presence.presence.insert("u-ines", busy);
  FavouritesState favourites;
  favourites.colleagues = {"u-ines"};

  const QList<FavouriteTile> tiles =
      favouriteTiles(directory, presence, favourites, {}, {"204", "0041440001000", " 212", "204"});
  QStringList keys;
  for (const FavouriteTile& t : tiles) keys << t.tileKey;
  EXPECT_EQ(keys, (QStringList{"colleague-u-ines", "number-204", "number-0041440001000", "number- 212"}));
  EXPECT_EQ(tiles[0].dot, "busy");
  // The first colleague with the extension names it; the tile has no mark and dials the number.
  EXPECT_EQ(tiles[1].kind, "number");
  EXPECT_EQ(tiles[1].label, "Ines");
  EXPECT_EQ(tiles[1].dot, "");
  EXPECT_EQ(tiles[1].number, "204");
  // No colleague: the number is its own label; an extension matches only exactly.
  EXPECT_EQ(tiles[2].label, "0041440001000");
  EXPECT_EQ(tiles[3].label, " 212");
}

// A contact's number whose digits are a colleague's extension shows that colleague's mark: the
// first number with a match counts, a later colleague with the same digits wins.
TEST(FavouritesRowRules, AContactNumberShowsThePresenceOfTheColleagueWithThoseDigits) {
  const QList<DirectoryEntry> directory{colleague("u-ines", "Ines", "123"), colleague("u-old", "Old", "20-4"),
                                        colleague("u-bram", "Bram", "204"), colleague("u-none", "None", "ext")};
  DirectoryPresenceState presence;
  DirectoryPresence away;
  away.status = PresenceStatus::away;
  presence.presence.insert("u-ines", away);
  DirectoryPresence dnd;
  dnd.status = PresenceStatus::doNotDisturb;
  presence.presence.insert("u-bram", dnd);
  const QHash<QString, QString> dots = extensionPresenceDots(directory, presence);
  EXPECT_EQ(dots.size(), 2);
  EXPECT_EQ(numbersPresenceDot({"12-3"}, dots), "away");
  EXPECT_EQ(numbersPresenceDot({"+49 30 999", "204"}, dots), "dnd");
  EXPECT_EQ(numbersPresenceDot({"1234"}, dots), "");
  EXPECT_EQ(numbersPresenceDot({}, dots), "");
  EXPECT_EQ(numbersPresenceDot({"123"}, {}), "");
}

}  // namespace
