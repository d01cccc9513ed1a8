// The starred panel's rules: desk keys from the server's list, the rows merged from desk keys,
// favourite colleagues and numbers and VIP callers, their order and filters.
#include "app/core/history/starred.h"

#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::recents;
using tarn::contacts::DirectoryEntry;

namespace {

// Builds a directory entry with just the three fields these tests read, leaving the others at
// their defaults. The text is decoded as UTF-8 because "Inès" has a letter outside ASCII.
DirectoryEntry colleague(const char* userId, const char* name, const char* extension) {
  DirectoryEntry e;
  e.userId = QString::fromUtf8(userId);
  e.name = QString::fromUtf8(name);
  e.extension = QString::fromUtf8(extension);
  return e;
}

// A missing label is nullopt, which differs from an empty or blank string; the merge cases use
// both forms.
DeskKey blf(const char* target, std::optional<QString> label = std::nullopt) {
  return {DeskKeyKind::blf, std::move(label), QString::fromUtf8(target)};
}
DeskKey speed(const char* target, std::optional<QString> label = std::nullopt) {
  return {DeskKeyKind::speedDial, std::move(label), QString::fromUtf8(target)};
}

// Keeps the rows' order, so comparing the result checks sequence as well as membership.
QStringList numbersOf(const QList<StarredRow>& rows) {
  QStringList out;
  for (const StarredRow& r : rows) out.append(r.number);
  return out;
}

// The order here, Inès, Bram, Anna, matters: the pairing test asks for Anna before Inès to prove
// that the ids set the order. Extensions 204, 212 and 230 are what desk keys are matched against.
const QList<DirectoryEntry> kTeam{colleague("u-ines", "Inès Moreau", "204"), colleague("u-bram", "Bram", "212"),
                                  colleague("u-anna", "Anna Berg", "230")};

}  // namespace

// The server's kind "extension" becomes a busy lamp and "speed_dial" a speed dial, while "park"
// and "intercom" are dropped without an error. A null label reads as no label.
TEST(StarredKeys, ServerListKeepsBusyLampsAndSpeedDialsOnly) {
  const QList<DeskKey> keys = deskKeysOf(QJsonDocument::fromJson(R"({"keys":[
      {"kind":"extension","label":"Support","target":"204"},
      {"kind":"park","label":"Orbit","target":"701"},
      {"kind":"intercom","target":"900"},
      {"kind":"speed_dial","label":null,"target":"+4930555"}]})")
                                             .object());
  EXPECT_EQ(keys, (QList<DeskKey>{blf("204", QStringLiteral("Support")), speed("+4930555")}));

  // Malformed input throws instead of giving a shorter or empty list: a missing or non-array
  // "keys", an entry without a target, a numeric target or label, and an entry that is not an
  // object.
  for (const char* bad : {R"({})", R"({"keys":{}})", R"({"keys":[{"kind":"extension"}]})",
                          R"({"keys":[{"kind":"extension","target":204}]})",
                          R"({"keys":[{"kind":"extension","target":"204","label":7}]})", R"({"keys":["204"]})"})
    EXPECT_THROW(deskKeysOf(QJsonDocument::fromJson(bad).object()), tarn::core::DecodeError) << bad;
}

TEST(StarredRows, StarredIdsArePairedWithPeopleInTheirOwnOrder) {
  struct Case {
    const char* name;
    QStringList ids;
    QStringList want;  // the paired ids; each pair's person must be that id's
  };
  // The second case mixes an unknown id and an empty one around "u-bram"; both are skipped and
  // only Bram's pair remains.
  const QList<Case> cases = {
      {"ids order, not the directory's", {"u-anna", "u-ines"}, {"u-anna", "u-ines"}},
      {"an id nobody has is skipped", {"u-gone", "u-bram", ""}, {"u-bram"}},
      {"no ids", {}, {}},
  };
  for (const Case& c : cases) {
    QStringList got;
    for (const auto& [id, person] : pairWithPeople(c.ids, kTeam)) {
      EXPECT_EQ(person.userId, id) << c.name;
      got.append(id);
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
  // With an empty directory no id can be paired, so the result is empty.
  EXPECT_TRUE(pairWithPeople({QStringLiteral("u-anna")}, {}).isEmpty());
}

// Rows are merged by number, so a number from several sources gives one row. In the second case
// 212 comes first as a speed dial and then as a lamp, yet the single row is marked as a lamp only
// and keeps Bram's user id. The order of the keys does not decide the kind.
TEST(StarredRows, MergeOrderAndNames) {
  struct Case {
    const char* name;
    QStringList favouriteColleagues;
    QList<DeskKey> keys;
    QStringList favouriteNumbers;
    QStringList vip;
    // The braces in each wanted row read: number, shown name, favourite, VIP, colleague's user id,
    // busy lamp, speed dial. A shown name is the trimmed label, else the colleague's name, else
    // the number itself.
    QList<StarredRow> want;
  } cases[] = {
      {"a busy lamp on a colleague carries the colleague; its label wins over the name",
       {},
       {blf("204", QStringLiteral(" Support desk "))},
       {},
       {},
       {{"204", "Support desk", false, false, QStringLiteral("u-ines"), true, false}}},
      {"a number that is a lamp and a speed dial is a desk key and keeps its colleague",
       {},
       {speed("212"), blf("212")},
       {},
       {},
       {{"212", "Bram", false, false, QStringLiteral("u-bram"), true, false}}},
      {"a speed dial to a colleague's extension has no user id",
       {},
       {speed("230")},
       {},
       {},
       {{"230", "Anna Berg", false, false, std::nullopt, false, true}}},
      {"the first label that is not blank wins; a blank one falls back to the name",
       {},
       {blf("204", QStringLiteral("  ")), blf("204", QStringLiteral("Front")), blf("204", QStringLiteral("Back")),
        blf("212", QStringLiteral(""))},
       {},
       {},
       {{"204", "Front", false, false, QStringLiteral("u-ines"), true, false},
        {"212", "Bram", false, false, QStringLiteral("u-bram"), true, false}}},
      {"favourites first, then VIPs, then the rest, each in list order",
       {QStringLiteral("u-anna"), QStringLiteral("u-nobody")},
       {blf("204"), speed("+4930555")},
       {QStringLiteral("+4930111")},
       {QStringLiteral("+4930999"), QStringLiteral("+4930111")},
       {{"230", "Anna Berg", true, false, QStringLiteral("u-anna"), false, false},
        {"+4930111", "+4930111", true, true, std::nullopt, false, false},
        {"+4930999", "+4930999", false, true, std::nullopt, false, false},
        {"204", "Inès Moreau", false, false, QStringLiteral("u-ines"), true, false},
        {"+4930555", "+4930555", false, false, std::nullopt, false, true}}},
  };
  // Whole rows are compared in sequence. In the last case "+4930111" is both a favourite number
  // and a VIP, so it appears once with both flags, among the favourites; "+4930999" is only a VIP
  // and follows. "u-nobody" is not in the directory and adds nothing.
  for (const Case& c : cases)
    EXPECT_EQ(buildStarredRows(c.favouriteColleagues, c.keys, c.favouriteNumbers, kTeam, c.vip), c.want) << c.name;

  // A favourite colleague without an extension adds no row.
  EXPECT_TRUE(buildStarredRows({QStringLiteral("u-x")}, {}, {}, {colleague("u-x", "X", "")}, {}).isEmpty());
}

TEST(StarredRows, Filters) {
  // One row of each sort: 230 is a favourite, "+4930999" a VIP, 204 a busy lamp and "+4930555" a
  // speed dial. "all" must return them in that merged order, and "keys" takes both lamp and speed
  // dial.
  const QList<StarredRow> rows = buildStarredRows({QStringLiteral("u-anna")}, {blf("204"), speed("+4930555")}, {},
                                                  kTeam, {QStringLiteral("+4930999")});
  struct Case {
    const char* filter;
    QStringList want;
  } cases[] = {{"all", {"230", "+4930999", "204", "+4930555"}},
               {"favourites", {"230"}},
               {"vip", {"+4930999"}},
               {"keys", {"204", "+4930555"}}};
  // The filter name is looked up and dereferenced at once, so every name in the table must be one
  // that starredFilterNamed knows.
  for (const Case& c : cases)
    EXPECT_EQ(numbersOf(filterStarredRows(rows, *starredFilterNamed(QString::fromLatin1(c.filter)))), c.want)
        << c.filter;
  // Filter names are case-sensitive: "keys" is known, "Keys" gives no filter.
  EXPECT_FALSE(starredFilterNamed(QStringLiteral("Keys")));
  EXPECT_TRUE(filterStarredRows(buildStarredRows({}, {blf("204")}, {}, kTeam, {}), StarredFilter::vip).isEmpty());
}

// Adding strips spaces, brackets and hyphens but keeps the leading plus: "+49 (30) 111-2" is
// stored as "+49301112". Decoding does no such cleaning, so a stored "12 3" is dropped, not turned
// into "123".
TEST(StarredNumbers, AddRemoveAndStoredForm) {
  EXPECT_EQ(addFavouriteNumber({}, QStringLiteral("+49 (30) 111-2")), QStringList{"+49301112"});
  // The duplicate check works on the cleaned form: "+49 30 1112" differs as typed but equals the
  // stored number, so the list stays as it was.
  EXPECT_EQ(addFavouriteNumber({"+49301112"}, QStringLiteral("+49 30 1112")), QStringList{"+49301112"});
  // Text that yields no number leaves the list unchanged.
  EXPECT_EQ(addFavouriteNumber({"1"}, QStringLiteral("call me")), QStringList{"1"});
  // Removal takes out every occurrence, here both copies of 201, not just the first.
  EXPECT_EQ(removeNumber({"201", "202", "201"}, QStringLiteral("201")), QStringList{"202"});

  // Unlike the desk keys, unusable stored text does not throw: an absent value, invalid JSON and
  // an object in place of an array each read as no favourites.
  EXPECT_TRUE(decodeFavouriteNumbers(std::nullopt).isEmpty());
  EXPECT_TRUE(decodeFavouriteNumbers(QStringLiteral("not json")).isEmpty());
  EXPECT_TRUE(decodeFavouriteNumbers(QStringLiteral(R"({"a":1})")).isEmpty());
  // Entries that are not text, fail the check or repeat are dropped; the rest are kept in order.
  EXPECT_EQ(decodeFavouriteNumbers(QStringLiteral(R"(["201",7,"12 3","+4930","201"])")), (QStringList{"201", "+4930"}));
}
