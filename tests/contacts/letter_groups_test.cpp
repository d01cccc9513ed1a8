// The letter groups of the book lists: the order of names across scripts and accents, the
// group of each name, and the rows a list shows.
#include "app/contacts/letter_groups.h"
#include "app/contacts/contact_screens.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarn::contacts;

namespace {

// Sorts names with namesInLetterOrder, asks letterOf for their groups, and then checks
// letterGroupedRows, whose rows carry both results plus a mark on each group's first row. The two
// rules have to agree: names of one letter must end up side by side, or one header could not cover
// them. The sort is stable, so names that compare equal keep the order they came in.
QStringList sorted(QStringList names) {
  std::stable_sort(names.begin(), names.end(), namesInLetterOrder);
  return names;
}

BookContact named(const QString& id, const QString& name) {
  BookContact c;
  c.book = ContactBook::company;
  c.id = id;
  c.displayName = name;
  return c;
}

}  // namespace

TEST(LetterGroups, LatinThenGreekThenCyrillicThenTheRest) {
  const QStringList names = {QStringLiteral("123"), QStringLiteral("Ёлка"),   QStringLiteral("Ωmega"),
                             QStringLiteral("Zoë"), QStringLiteral("Łukasz"), QStringLiteral("Émile")};
  EXPECT_EQ(sorted(names), (QStringList{QStringLiteral("Émile"), QStringLiteral("Łukasz"), QStringLiteral("Zoë"),
                                        QStringLiteral("Ωmega"), QStringLiteral("Ёлка"), QStringLiteral("123")}));
  QStringList letters;
  for (const QString& n : sorted(names)) letters.append(letterOf(n));
  // The fifth letter is the Cyrillic Е, which Ё folds to. It looks like the Latin E of the first
  // group but is another character, so the two groups stay apart.
  EXPECT_EQ(letters, (QStringList{QStringLiteral("E"), QStringLiteral("L"), QStringLiteral("Z"), QStringLiteral("Ω"),
                                  QStringLiteral("Е"), QStringLiteral("#")}));
}

TEST(LetterGroups, TheGroupOfAName) {
  const struct {
    QString name;
    QString letter;
  } cases[] = {
      {QStringLiteral("   "), QStringLiteral("#")},  // only blanks
      {QStringLiteral(""), QStringLiteral("#")},
      {QStringLiteral("ß"), QStringLiteral("S")},     // upper-casing gives SS
      {QStringLiteral("Άλφα"), QStringLiteral("#")},  // an accented Greek capital is outside the range
      {QStringLiteral("ёж"), QStringLiteral("Е")},
      {QStringLiteral("  anna"), QStringLiteral("A")},
      {QStringLiteral("+41 Desk"), QStringLiteral("#")},
      {QStringLiteral("Çelik"), QStringLiteral("C")},
      {QStringLiteral("Œuvre"), QStringLiteral("O")},
  };
  // The first character after leading blanks decides alone, so "+41 Desk" goes under # despite its
  // letters. Œ, like Ł above, has no Unicode decomposition, so removing accents is not enough to
  // reach O or L.
  for (const auto& c : cases) EXPECT_EQ(letterOf(c.name), c.letter) << c.name.toStdString();
  EXPECT_EQ(foldedName(QStringLiteral(" Zoë ")), QStringLiteral("ZOE"));
  EXPECT_EQ(scriptOf(QString()), NameScript::other);
}

TEST(LetterGroups, TiesFallBackToTheNamesLowerCased) {
  // "Eve" and "Ève" fold alike; the lower-cased names decide, by code units.
  EXPECT_EQ(sorted({QStringLiteral("Ève"), QStringLiteral("eve"), QStringLiteral("Eve")}),
            (QStringList{QStringLiteral("eve"), QStringLiteral("Eve"), QStringLiteral("Ève")}));
  // A name must not come before itself: std::stable_sort requires a strict ordering.
  EXPECT_FALSE(namesInLetterOrder(QStringLiteral("Ann"), QStringLiteral("Ann")));
}

TEST(LetterGroups, ABookListShowsItsRowsInLetterOrderWithAHeaderOnEachGroupsFirstRow) {
  // Folded, "ANNA AMSEL" comes before "ARZTE TEAM" because N precedes R, so row 3 leads row 2.
  // Both belong to A, and only the first is marked.
  const QList<ContactRow> rows =
      letterGroupedRows({named("1", "Zeta Zug"), named("2", "Ärzte Team"), named("3", "anna Amsel"),
                         named("4", "0800 Help"), named("5", "Bert Berg")});
  QStringList order, letters;
  QList<bool> starts;
  for (const ContactRow& r : rows) {
    order.append(r.id);
    letters.append(r.letter);
    starts.append(r.letterStart);
  }
  EXPECT_EQ(order, (QStringList{"3", "2", "5", "1", "4"}));
  EXPECT_EQ(letters, (QStringList{"A", "A", "B", "Z", "#"}));
  EXPECT_EQ(starts, (QList<bool>{true, false, true, true, true}));
}

TEST(LetterGroups, AnIntegrationsHitsSortInAmongTheContacts) {
  const ContactRow hit = externalHitRow({"CRM-c1", "c1", "Berta Blum", "Blum AG · +4144 · CRM", "+4144", "CRM"});
  // The prefix keeps hits apart from book contacts, whose keys begin with "contact:".
  EXPECT_EQ(hit.key, "external:CRM-c1");
  EXPECT_EQ(hit.kind, "external");
  // BERT BERG and BERTA BLUM first differ at the fifth character, where the blank sorts before A,
  // so the hit comes last.
  const QList<ContactRow> rows = letterGroupedRows({named("1", "Anna Amsel"), named("2", "Bert Berg")}, {hit});
  QStringList keys;
  for (const ContactRow& r : rows) keys.append(r.key);
  EXPECT_EQ(keys, (QStringList{"contact:company:1", "contact:company:2", "external:CRM-c1"}));
  EXPECT_FALSE(rows[2].letterStart);  // the hit joins Bert Berg's group
}
