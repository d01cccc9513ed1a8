// What the add-call sheet lists for a query: colleagues or contacts, then the typed number.

#include "app/callscreen/add_call_picks.h"

#include <gtest/gtest.h>

using namespace tarn::call::ui;
using tarn::contacts::DirectoryEntry;

namespace {

DirectoryEntry colleague(const char* id, const char* name, const char* extension, const char* mobile = nullptr) {
  DirectoryEntry e;
  e.userId = QString::fromUtf8(id);
  e.name = QString::fromUtf8(name);
  e.extension = QString::fromUtf8(extension);
  if (mobile) e.mobile = QString::fromUtf8(mobile);
  return e;
}

QStringList numbersOf(const QList<AddPick>& picks) {
  QStringList out;
  for (const AddPick& p : picks) out << (p.dial ? QStringLiteral("dial:") : QString()) + p.number;
  return out;
}

TEST(AddCallPicks, ColleaguesByNameExtensionOrMobileThenTheTypedNumber) {
  const QList<DirectoryEntry> directory = {
      colleague("u-me", "Demo User", "201"),     colleague("u-ines", "Inès Moreau", "204", "+33 6 12 34 55 51"),
      colleague("u-bram", "Bram", "55512"),      colleague("u-anna", "Anna Berg", "230", "+4917055512"),
      colleague("u-held", "Held Person", "240"),
  };
  const QStringList busy = {QStringLiteral("240"), QStringLiteral("+4930999")};
  struct Case {
    const char* query;
    QStringList shown;
  };
  const QList<Case> cases = {
      // Everyone but the user and a colleague on hold with us, in the list's order.
      {"", {"204", "55512", "230"}},
      {"  ", {"204", "55512", "230"}},
      // By name, ignoring case; a single letter offers no number to dial.
      {"ANN", {"230"}},
      {"è", {"204"}},
      // By extension or mobile, the query's blanks ignored (not the stored number's); the typed
      // number last unless a listed colleague has exactly its digits.
      {"5 5 5 1 2", {"55512", "230"}},
      {"555 1", {"55512", "230", "dial:5551"}},
      {"23", {"230", "dial:23"}},
      {"2", {"204", "55512", "230"}},
      {"*8", {"dial:*8"}},
      {"+4930999", {}},  // on a call already
      {"240", {}},
      {"12a", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const QString query = QString::fromUtf8(c.query);
    EXPECT_EQ(
        numbersOf(addCallDialPick(addCallColleaguePicks(directory, QStringLiteral("u-me"), query, busy), query, busy)),
        c.shown);
  }
  // The typed number is not offered again when a listed pick has its digits.
  const QList<AddPick> listed = {AddPick{QStringLiteral("Desk"), QStringLiteral("+49 30 1234"), false}};
  EXPECT_EQ(addCallDialPick(listed, QStringLiteral("+49301234"), {}), listed);
  EXPECT_EQ(addCallDialPick({}, QStringLiteral(" +49 30 1234 "), {}),
            (QList<AddPick>{AddPick{QStringLiteral("+49301234"), QStringLiteral("+49301234"), true}}));
}

TEST(AddCallPicks, ContactsOncePerNumberNotOnACallSortedByName) {
  const QList<AddContact> contacts = {
      {QStringLiteral("quinn Q"), {QStringLiteral("+41 44 000 30 30")}},
      {QStringLiteral(" Pat "), {QStringLiteral("+41790004040"), QStringLiteral("+41 79 000 40 40")}},  // twice
      {QStringLiteral("Dana"), {QStringLiteral("+41 44 000 20 20"), QStringLiteral("n/a")}},
      {QStringLiteral(""), {QStringLiteral("0041 55 1")}},
      {QStringLiteral("Held"), {QStringLiteral("+41 (44) 555-66")}},         // on a call
      {QStringLiteral("Pat's twin"), {QStringLiteral("+41 79 000 40 40")}},  // listed already
  };
  const QStringList busy = {QStringLiteral("+414455566"), QStringLiteral("")};
  const QList<AddPick> picks = addCallContactPicks(contacts, busy);
  QStringList labels;
  for (const AddPick& p : picks) labels << p.label + u'=' + p.number;
  EXPECT_EQ(labels, (QStringList{"0041 55 1=0041 55 1", "Dana=+41 44 000 20 20", "Pat=+41790004040",
                                 "quinn Q=+41 44 000 30 30"}));
  // The typed number follows unless a contact has its digits.
  EXPECT_EQ(numbersOf(addCallDialPick(picks, QStringLiteral("41 44 000 20 20"), busy)),
            (QStringList{"0041 55 1", "+41 44 000 20 20", "+41790004040", "+41 44 000 30 30"}));
}

}  // namespace
