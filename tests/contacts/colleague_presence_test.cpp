// Decoding of the realtime presence and config frames and of the presence snapshot, and the
// rule that turns directory, presence and favourites into the people list's rows.
#include "app/core/directory/colleague_presence.h"
#include "app/contacts/people_screen_state.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <random>

using namespace tarn::contacts;

namespace {

// Checks the way of a colleague's presence from the wire to the list. Frames built here go through
// decodeConfigChanged and snapshots through PresenceSnapshot::fromJson; the row tests then make
// their entries and presence by hand. For those, peopleRows is the reference: applyPresenceChange
// edits a model in place and must end with the same rows, or return false and leave the work to a
// new list.
QString presenceFrame(const QString& data) {
  return QStringLiteral(R"({"op":"event","event":{"type":"presence.changed","data":%1}})").arg(data);
}
// The data goes in as raw JSON text, so a caller passes a whole object with its braces.
QString configFrame(const QString& data) {
  return QStringLiteral(R"({"op":"event","event":{"type":"config.changed","data":%1}})").arg(data);
}

struct FrameCase {
  const char* name;
  QString frame;
  // Empty when the frame must be ignored; a malformed frame is no error for the decoder.
  std::optional<PresenceStreamEvent> expected;
};

// Fills the struct by position, with the note before the emoji. Both are optional strings, so
// swapping them would compile and go unnoticed here.
DirectoryPresence presence(PresenceStatus s, bool onCall = false, bool onMobile = false,
                           std::optional<QString> note = {}, std::optional<QString> emoji = {}) {
  return {s, onCall, onMobile, std::move(note), std::move(emoji)};
}

TEST(PresenceFrames, DecodeTable) {
  const std::vector<FrameCase> cases{
      {"dnd on a call, empty note and null emoji are none",
       presenceFrame(R"({"user_id":"u1","status":"do_not_disturb","on_call":true,"note":"","emoji":null})"),
       PresenceChanged{"u1", presence(PresenceStatus::doNotDisturb, true)}},
      {"note, emoji and mobile",
       presenceFrame(R"({"user_id":"u2","status":"lunch","mobile":true,"note":"Back at 2","emoji":"🍝"})"),
       PresenceChanged{"u2", presence(PresenceStatus::lunch, false, true, QString("Back at 2"), QString("🍝"))}},
      {"on_call as text is not on a call", presenceFrame(R"({"user_id":"u1","status":"away","on_call":"true"})"),
       PresenceChanged{"u1", presence(PresenceStatus::away)}},
      {"on_call as 1 is not on a call", presenceFrame(R"({"user_id":"u1","status":"business_trip","on_call":1})"),
       PresenceChanged{"u1", presence(PresenceStatus::businessTrip)}},
      {"unknown status", presenceFrame(R"({"user_id":"u1","status":"busy"})"), std::nullopt},
      {"status differs in case", presenceFrame(R"({"user_id":"u1","status":"Available"})"), std::nullopt},
      {"no user id", presenceFrame(R"({"status":"available"})"), std::nullopt},
      {"an empty user id", presenceFrame(R"({"user_id":"","status":"away"})"), std::nullopt},
      {"user id not text", presenceFrame(R"({"user_id":7,"status":"available"})"), std::nullopt},
      {"data not an object", presenceFrame(R"("u1")"), std::nullopt},
      {"not JSON", QStringLiteral("ping"), std::nullopt},
      {"another op", QStringLiteral(R"({"op":"ack","event":{"type":"presence.changed","data":{}}})"), std::nullopt},
      {"status schedule", configFrame(R"({"entity":"user_status_schedule"})"), MyStatusChanged{}},
      {"status state", configFrame(R"({"entity":"user_status_state"})"), MyStatusChanged{}},
      {"department", configFrame(R"({"entity":"department"})"), DirectoryChanged{}},
      {"extension", configFrame(R"({"entity":"extension"})"), DirectoryChanged{}},
      {"user", configFrame(R"({"entity":"user"})"), DirectoryChanged{}},
      {"queue", configFrame(R"({"entity":"queue"})"), std::nullopt},
      {"config without data", QStringLiteral(R"({"op":"event","event":{"type":"config.changed"}})"), std::nullopt},
  };
  // The whole table goes through the config decoder, presence frames included, so one call is
  // enough for either kind of frame.
  for (const FrameCase& c : cases) EXPECT_EQ(decodeConfigChanged(c.frame), c.expected) << c.name;
  // The presence decoder alone knows nothing of config frames.
  EXPECT_EQ(decodePresenceChanged(configFrame(R"({"entity":"user"})")), std::nullopt);
}

TEST(PresenceStatusWire, MatchesTheSixNamesExactly) {
  // Writing a status and reading it back must give the same one, which ties the two functions
  // together without spelling the names out here.
  for (const auto s : {PresenceStatus::available, PresenceStatus::away, PresenceStatus::doNotDisturb,
                       PresenceStatus::lunch, PresenceStatus::businessTrip, PresenceStatus::offline})
    EXPECT_EQ(presenceStatusFromWire(presenceWireName(s)), s);
  // Near misses: no text, a short form, capitals and a leading blank. Nothing is trimmed or folded
  // before the comparison.
  for (const char* other : {"", "dnd", "OFFLINE", " available"}) EXPECT_EQ(presenceStatusFromWire(other), std::nullopt);
}

// A snapshot is read more strictly than a frame. A presence frame without "mobile" decodes with
// the flag false, while a snapshot that lacks a required part throws.
TEST(PresenceSnapshotReading, RequiresItemsAndTruncated) {
  const auto read = [](const char* json) {
    return PresenceSnapshot::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
  };
  const PresenceSnapshot s = read(
      R"({"items":[{"user_id":"u1","status":"away","on_call":false,"mobile":true,"until":"2026-01-01T10:00:00Z"}],"truncated":true})");
  ASSERT_EQ(s.items.size(), 1);
  EXPECT_TRUE(s.truncated);
  EXPECT_EQ(s.items[0].until, QString("2026-01-01T10:00:00Z"));
  // In turn: no "truncated", no "items", "items" as an object instead of an array, and an item
  // with neither "mobile" nor "until".
  for (const char* bad : {R"({"items":[]})", R"({"truncated":false})", R"({"items":{},"truncated":false})",
                          R"({"items":[{"user_id":"u1","status":"away","on_call":false}],"truncated":false})"})
    EXPECT_THROW(read(bad), tarn::core::DecodeError) << bad;
}

// Takes plain C strings and copies them into the entry, so an argument has to live only until the
// call returns. The mobile number is optional and matters to the search alone in these tests.
DirectoryEntry entry(const char* id, const char* name, const char* ext, std::optional<QString> mobile = {}) {
  return {QString(), id, name, ext, QStringLiteral("Staff"), std::move(mobile), false};
}

// Keeps the order of the rows, so a comparison checks the sorting as well as who is in the list.
QStringList idsOf(const QList<PersonRow>& rows) {
  QStringList ids;
  for (const PersonRow& r : rows) ids.append(r.userId);
  return ids;
}

TEST(PeopleRows, GroupsByPresenceInDirectoryOrderAndFilters) {
  const QList<DirectoryEntry> entries{entry("a", "Anna Berg", "201"), entry("b", "Bram", "202", QString("+4917")),
                                      entry("c", "Chloé Dupont", "203"), entry("d", "Dara", "204"),
                                      entry("e", "Emil", "205")};
  // "e" gets no presence on purpose: a colleague nothing is known of must still have a row.
  DirectoryPresenceState p;
  p.presence.insert("a", presence(PresenceStatus::away));
  p.presence.insert("b", presence(PresenceStatus::available));
  p.presence.insert("c", presence(PresenceStatus::available, true));  // on a call: busy
  p.presence.insert("d", presence(PresenceStatus::doNotDisturb));
  FavouritesState f;
  f.colleagues = {"d"};

  const QList<PersonRow> rows = peopleRows(entries, p, f, QString());
  // Groups come in the order available, busy, the rest, and inside a group the directory's order
  // holds. "d" is a favourite but stays behind "c", so a star does not move a row.
  EXPECT_EQ(idsOf(rows), QStringList({"b", "c", "d", "a", "e"}));
  EXPECT_EQ(rows[1].group, "busy");
  std::vector<bool> starts;
  for (const PersonRow& r : rows) starts.push_back(r.groupStart);
  // True on the first row of a group. "c" on a call and "d" on do-not-disturb share the busy
  // group, so "d" starts none; "a" away and "e" unknown share the last one.
  EXPECT_EQ(starts, std::vector<bool>({true, true, false, true, false}));
  // The dot is finer than the group: "c" and "d" stand in the same group but show "busy" and
  // "dnd".
  EXPECT_EQ(rows[1].dot, "busy");
  EXPECT_EQ(rows[2].dot, "dnd");
  EXPECT_TRUE(rows[2].starred);
  EXPECT_EQ(rows[4].presence, "");  // nothing known
  EXPECT_EQ(rows[4].dot, "offline");

  struct Query {
    const char* q;
    QStringList ids;
  };
  // The query is trimmed and compared without regard to case. "20" is found in the extensions 201
  // to 205 and so keeps everyone in the grouped order, while "4917" is found only in Bram's mobile
  // number.
  for (const Query& c :
       {Query{"  CHLO ", {"c"}}, Query{"20", {"b", "c", "d", "a", "e"}}, Query{"4917", {"b"}}, Query{"zz", {}}})
    EXPECT_EQ(idsOf(peopleRows(entries, p, f, c.q)), c.ids) << c.q;
}

// The mobile badge shows only for an available colleague off the phone; the emoji badge only
// with both an emoji and a note, its tooltip the emoji and the note.
TEST(PeopleRows, TheMobileAndEmojiBadgesFollowTheStatus) {
  struct Case {
    const char* name;
    DirectoryPresence presence;
    // What the row must show, as opposed to the onMobile flag inside presence: "away on mobile"
    // has that flag set and still expects false here.
    bool mobile;
    QString emoji;
    QString note;
  };
  using S = PresenceStatus;
  // Blanks around the texts are dropped before they are judged or joined: " Out " with " 🍕 " gives
  // the emoji "🍕" and the note "🍕 Out", and a text of blanks counts as missing.
  const std::vector<Case> cases{
      {"available on mobile", {S::available, false, true, {}, {}}, true, "", ""},
      {"away on mobile", {S::away, false, true, {}, {}}, false, "", ""},
      {"on a call on mobile", {S::available, true, true, {}, {}}, false, "", ""},
      {"available at the desk", {S::available, false, false, {}, {}}, false, "", ""},
      {"emoji and note", {S::lunch, false, false, QString(" Out "), QString(" 🍕 ")}, false, "🍕", "🍕 Out"},
      {"emoji of blanks", {S::away, false, false, QString("Out"), QString("  ")}, false, "", ""},
      {"note of blanks", {S::away, false, false, QString("  "), QString("🍕")}, false, "", ""},
      {"no emoji", {S::away, false, false, QString("Out"), std::nullopt}, false, "", ""},
  };
  for (const Case& c : cases) {
    DirectoryPresenceState p;
    p.presence.insert("a", c.presence);
    const QList<PersonRow> rows = peopleRows({entry("a", "Anna", "201")}, p, FavouritesState{}, QString());
    ASSERT_EQ(rows.size(), 1) << c.name;
    EXPECT_EQ(rows[0].mobileAvailable, c.mobile) << c.name;
    EXPECT_EQ(rows[0].statusEmoji, c.emoji) << c.name;
    EXPECT_EQ(rows[0].statusNote, c.note) << c.name;
  }
  // Unlike the row's badge, the note on its own does not need an emoji; it comes back trimmed. An
  // emoji without a note gives no note.
  EXPECT_EQ(statusNote({S::away, false, false, QString(" Out "), std::nullopt}), QString("Out"));
  EXPECT_EQ(statusNote({S::away, false, false, std::nullopt, QString("🍕")}), std::nullopt);
}

// Rows are keyed by user id, which is how a changed colleague's row is found again. Two rows with
// one id would break that lookup.
std::unique_ptr<tarn::platform::KeyedListModel<PersonRow>> rowModel() {
  return std::make_unique<tarn::platform::KeyedListModel<PersonRow>>(
      [](const PersonRow& r) { return r.userId; },
      std::vector<tarn::platform::ListRole<PersonRow>>{tarn::platform::listRole("group", &PersonRow::group)});
}

// Presence changes applied row by row end where a new list would, with no row inserted or
// removed and at most one move per changed colleague.
TEST(PeopleRows, APresenceChangeMovesOnlyItsRowsAndEndsAtTheRebuiltList) {
  const QList<DirectoryEntry> entries{entry("a", "Anna Berg", "201"), entry("b", "Bram", "202"),
                                      entry("c", "Chloé Dupont", "203"), entry("d", "Dara", "204"),
                                      entry("e", "Emil", "205")};
  // Where each id stands in the directory. A row that changes group needs it to find its place
  // among the rows already there.
  const QHash<QString, int> positions = directoryPositions(entries);
  // Gives the rows b, then c and d, then a and e. The expected moves below are counted from this
  // order.
  DirectoryPresenceState start;
  start.presence.insert("a", presence(PresenceStatus::away));
  start.presence.insert("b", presence(PresenceStatus::available));
  start.presence.insert("c", presence(PresenceStatus::available, true));
  start.presence.insert("d", presence(PresenceStatus::doNotDisturb));
  const FavouritesState f;
  const QHash<QString, CachedPhoto> photos;
  struct Case {
    const char* name;
    // Edits a copy of the start presence, so the cases do not build on one another.
    std::function<void(DirectoryPresenceState&)> change;
    QString query;
    // The number of rowsMoved signals. Zero does not mean that no row changed: when "c" ends the
    // call the order stays b, c, d, a, e, but "c" no longer starts a group and "d" now does.
    int moves;
  };
  const std::vector<Case> cases{
      {"a note in its group", [](auto& p) { p.presence["a"].note = QStringLiteral("Dentist"); }, {}, 0},
      {"nothing known to available, after the group's row",
       [](auto& p) { p.presence.insert("e", presence(PresenceStatus::available)); },
       {},
       1},
      {"the only available one goes away, ahead of the others",
       [](auto& p) { p.presence["b"].status = PresenceStatus::away; },
       {},
       1},
      {"the busy group's first joins the group above, in its place",
       [](auto& p) { p.presence["c"].onCall = false; },
       {},
       0},
      {"presence no longer known", [](auto& p) { p.presence.remove("d"); }, {}, 1},
      {"two at once",
       [](auto& p) {
         // The rows go from b, c, d, a, e to a, b, c, d, e. Lifting "a" to the front is enough, so
         // two changed colleagues cost one move.
         p.presence["a"].status = PresenceStatus::available;
         p.presence["b"].status = PresenceStatus::doNotDisturb;
       },
       {},
       1},
      {"someone the search hides", [](auto& p) { p.presence["b"].status = PresenceStatus::away; }, "Anna", 0},
      {"someone not in the directory",
       [](auto& p) { p.presence.insert("zz", presence(PresenceStatus::available)); },
       {},
       0},
      {"only the stream's state", [](auto& p) { p.live = true; }, {}, 0},
  };
  for (const Case& c : cases) {
    auto model = rowModel();
    model->setItems(peopleRows(entries, start, f, c.query));
    // Attached after setItems, as are the spies, so just the signals of the change itself are
    // checked and counted. The Fatal mode ends the run at the first signal that does not fit the
    // model's content.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    DirectoryPresenceState next = start;
    c.change(next);
    // True means the model now shows next. The start state must be the one the model was filled
    // from, as the difference between the two decides which rows are touched.
    ASSERT_TRUE(applyPresenceChange(*model, {entries, positions, f, c.query, photos}, start, next)) << c.name;
    // Compares whole rows and not just ids, so a stale dot, note or group start fails too.
    EXPECT_EQ(model->items(), peopleRows(entries, next, f, c.query)) << c.name;
    EXPECT_EQ(moved.size(), c.moves) << c.name;
    EXPECT_EQ(inserted.size() + removed.size(), 0) << c.name;
    // The lookup by id must follow the moves, or the next change would be written to another
    // colleague's row.
    for (int row = 0; row < model->size(); ++row) EXPECT_EQ(model->indexOf(model->at(row).userId), row) << c.name;
  }
}

// A copy of a company's presence changed in a few places names exactly those colleagues, and
// stops once it has more than asked for.
TEST(PresenceMapChanges, ACopyNamesOnlyTheColleaguesItChanged) {
  PresenceMap start;
  // Even numbers are available and odd ones away, so inserting "4" as available below writes an
  // equal value, which must not count as a change.
  for (int i = 0; i < 2000; ++i)
    start.insert(QString::number(i), presence(i % 2 ? PresenceStatus::away : PresenceStatus::available));
  struct Case {
    const char* name;
    std::function<void(PresenceMap&)> change;
    QStringList changed;
  };
  const std::vector<Case> cases{
      {"nothing", [](PresenceMap&) {}, {}},
      {"the same value again", [](PresenceMap& p) { p.insert("4", presence(PresenceStatus::available)); }, {}},
      {"a note", [](PresenceMap& p) { p["7"].note = QStringLiteral("Dentist"); }, {"7"}},
      {"someone new", [](PresenceMap& p) { p.insert("new", presence(PresenceStatus::away)); }, {"new"}},
      {"no longer known", [](PresenceMap& p) { p.remove("12"); }, {"12"}},
      {"three",
       [](PresenceMap& p) {
         p["1"].onCall = true;
         p["2"].status = PresenceStatus::doNotDisturb;
         p.remove("1999");
       },
       {"1", "1999", "2"}},
  };
  for (const Case& c : cases) {
    PresenceMap next = start;
    c.change(next);
    // At most ten changes are asked for, more than any of the cases makes, so these lists are
    // complete.
    QStringList changed = PresenceMap::changed(start, next, 10);
    // The order of the ids is not part of the promise. Sorting compares text, which is why "1999"
    // comes before "2" in the expected list.
    changed.sort();
    EXPECT_EQ(changed, c.changed) << c.name;
  }
  PresenceMap many = start;
  for (int i = 0; i < 50; ++i) many[QString::number(i)].onCall = true;
  // Of the 50 changed ids it hands back 11, one more than asked for. That extra one lets a caller
  // tell "too many" from exactly ten.
  EXPECT_EQ(PresenceMap::changed(start, many, 10).size(), 11);
  EXPECT_EQ(many.size(), 2000);
}

// False is the answer for a change that cannot be applied row by row; the caller then has to set a
// new list.
TEST(PeopleRows, ManyChangesOrARepeatedIdAreLeftToANewList) {
  QList<DirectoryEntry> entries;
  // qPrintable points into a temporary that lives to the end of this statement, which is long
  // enough because entry copies the text.
  for (int i = 0; i < 40; ++i) entries.append(entry(qPrintable(QString::number(i)), "Person", "200"));
  DirectoryPresenceState before, after;
  // All 40 colleagues go from unknown to available at once.
  for (int i = 0; i < 40; ++i) after.presence.insert(QString::number(i), presence(PresenceStatus::available));
  const FavouritesState f;
  const QHash<QString, CachedPhoto> photos;
  auto model = rowModel();
  model->setItems(peopleRows(entries, before, f, QString()));
  const QHash<QString, int> positions = directoryPositions(entries);
  EXPECT_FALSE(applyPresenceChange(*model, {entries, positions, f, QString(), photos}, before, after));

  // Two entries of one colleague, only one of them found by the search.
  QList<DirectoryEntry> twice{entry("a", "Anna", "201"), entry("a", "Other", "202")};
  // A hash keeps one position per id, so it cannot describe both entries of "a".
  const QHash<QString, int> twicePositions = directoryPositions(twice);
  const QString query = QStringLiteral("Anna");
  model->setItems(peopleRows(twice, before, f, query));
  DirectoryPresenceState one;
  one.presence.insert("a", presence(PresenceStatus::available));
  // A single change is refused as well here. The search shows one row for "a", so the rows alone
  // do not reveal the repeated id; it has to be noticed in the directory.
  EXPECT_FALSE(applyPresenceChange(*model, {twice, twicePositions, f, query, photos}, before, one));
}

// A long run of single changes over 300 colleagues, compared with a new list after each.
TEST(PeopleRows, RandomPresenceChangesStayEqualToTheRebuiltList) {
  QList<DirectoryEntry> entries;
  // The names repeat from P0 to P9, so "P3" finds 30 of the 300 people, all with the same name.
  // Nothing but the directory's order can then decide between them.
  for (int i = 0; i < 300; ++i)
    entries.append(entry(qPrintable(QStringLiteral("u%1").arg(i)), qPrintable(QStringLiteral("P%1").arg(i % 10)),
                         qPrintable(QString::number(100 + i))));
  const QHash<QString, int> positions = directoryPositions(entries);
  const FavouritesState f;
  const QHash<QString, CachedPhoto> photos;
  // A fixed seed gives the same changes on every run, so a failing step number can be reached
  // again. The generator is not restarted for the second query, which therefore sees other
  // changes.
  std::mt19937 random(7);
  for (const QString& query : {QString(), QStringLiteral("P3")}) {
    DirectoryPresenceState state;
    auto model = rowModel();
    model->setItems(peopleRows(entries, state, f, query));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int step = 0; step < 800; ++step) {
      DirectoryPresenceState next = state;
      const QString who = QStringLiteral("u%1").arg(random() % 300);
      // Covers the ways a row can go: unknown, available, busy by a call, busy by status, and
      // lunch with a note. Drawing the state someone already has, or removing someone unknown, is
      // a valid step that changes nothing.
      switch (random() % 5) {
        case 0:
          next.presence.remove(who);
          break;
        case 1:
          next.presence.insert(who, presence(PresenceStatus::available));
          break;
        case 2:
          next.presence.insert(who, presence(PresenceStatus::available, true));
          break;
        case 3:
          next.presence.insert(who, presence(PresenceStatus::doNotDisturb));
          break;
        default:
          // The step number makes the note a new one each time, so a repeated lunch still changes
          // the row without changing its group.
          next.presence.insert(who, presence(PresenceStatus::lunch, false, false, QString::number(step)));
      }
      ASSERT_TRUE(applyPresenceChange(*model, {entries, positions, f, query, photos}, state, next));
      // Stops at the first difference, since later steps would start from a wrong model.
      ASSERT_EQ(model->items(), peopleRows(entries, next, f, query)) << "step " << step;
      // Must come after the comparison, which still uses next. From here state is again what the
      // model shows, as the next call needs.
      state = std::move(next);
    }
  }
}

}  // namespace
