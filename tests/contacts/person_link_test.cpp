// Who a call or conversation row opens: the colleague by user id, else by extension or
// mobile, else the saved contact with the number (my contacts first, then the company
// phonebook), else nobody, against the stand-in server.
#include "app/contacts/person_link.h"
#include "app/contacts/people_screen_state.h"
#include "app/core/directory/colleague_directory.h"
#include "app/platform/async/detach.h"
#include "tests/types/state/signed_in_session.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::contacts;
using test::runTask;
using test::waitUntil;

namespace {

// The id doubles as the name, since these rules look only at ids and numbers. Without a mobile the
// field stays unset.
DirectoryEntry colleague(const QString& id, const QString& extension, std::optional<QString> mobile = {}) {
  DirectoryEntry e;
  e.userId = id;
  e.name = id;
  e.extension = extension;
  e.mobile = std::move(mobile);
  return e;
}

// The user id outranks the number: u-3 is found although 202 belongs to u-2. An unknown id falls
// through to the number, which is trimmed first, so " 201 " finds u-1. Inner spaces are not
// removed, so "+41 79 111" misses "+4179111", unlike callNumbersMatch, which compares digits.
TEST(PersonLinkRules, TheColleagueForARow) {
  const QList<DirectoryEntry> all{colleague("u-1", "201"), colleague("u-2", "202", "+4179111"),
                                  colleague("u-3", "203")};
  struct Case {
    const char* name;
    QString userId, number, expected;
  };
  const QList<Case> cases{
      {"by user id", "u-3", "202", "u-3"},      {"a user id nobody has: by extension", "u-9", " 201 ", "u-1"},
      {"by mobile", "", "+4179111", "u-2"},     {"numbers are compared as given", "", "+41 79 111", ""},
      {"no number and no user id", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DirectoryEntry> found = colleagueForRow(all, c.userId, c.number);
    // Nobody found is mapped to an empty string, which lets the table write that outcome as "".
    EXPECT_EQ(found ? found->userId : QString(), c.expected);
  }
}

class PersonLinkSearch : public ::testing::Test {
 protected:
  void SetUp() override { session.signIn(); }
  test::SignedInSession session;
};

TEST_F(PersonLinkSearch, ColleaguesThenMyContactsThenTheCompanyPhonebook) {
  platform::ProviderContainer& c = *session.container;
  PersonFound found = runTask(findPersonForRow(c, QStringLiteral("+33612345678"), QString()));
  ASSERT_TRUE(found.colleague);
  EXPECT_EQ(found.colleague->userId, "u-ines");

  // The user id u-gone leads to no colleague, so the search goes on with the number and ends at a
  // personal contact.
  found = runTask(findPersonForRow(c, QStringLiteral("+41 79 000 40 40"), QStringLiteral("u-gone")));
  ASSERT_TRUE(found.contact);
  EXPECT_EQ(found.contact->book, ContactBook::personal);
  found = runTask(findPersonForRow(c, QStringLiteral("+41 44 000 20 20"), QString()));
  ASSERT_TRUE(found.contact);
  EXPECT_EQ(found.contact->book, ContactBook::company);
  EXPECT_EQ(found.contact->displayName, "Dana Delivery");

  // A number known nowhere: the row's own action runs.
  PersonLink link;
  link.setContainer(&c);
  // Both spies are attached before open() is called, as a signal emitted earlier would not be
  // recorded.
  QSignalSpy nobody(&link, &PersonLink::notFound);
  QSignalSpy contact(&link, &PersonLink::openContact);
  link.open(QStringLiteral("+1 555 000"), QString());
  ASSERT_TRUE(waitUntil([&] { return nobody.size() == 1; }));
  link.open(QStringLiteral("+41 44 000 20 20"), QString());
  ASSERT_TRUE(waitUntil([&] { return contact.size() == 1; }));
  // The signal carries a route whose middle part names the contact's book, here the company
  // phonebook.
  EXPECT_TRUE(contact[0][0].toString().startsWith("/contacts/company/"));
}

TEST_F(PersonLinkSearch, AColleagueOpensInThePeopleTabAndAFailedDirectoryStillFindsContacts) {
  platform::ProviderContainer& c = *session.container;
  // The load and both of its retries fail.
  session.server.addFault(
      {{"method", "GET"}, {"path", "/api/v1/directory/people"}, {"mode", "fail"}, {"status", 500}, {"count", 3}});
  // Stays empty until the coroutine stores its answer, which makes it the sign that the search has
  // ended.
  std::optional<PersonFound> result;
  // The search runs detached because the test has to move the clock while it is under way. The
  // lambda takes the container and the result as parameters instead of capturing them: the
  // temporary lambda dies at the end of this statement, whereas parameters live on in the
  // coroutine's frame.
  platform::detach(
      [](platform::ProviderContainer& c, std::optional<PersonFound>& out) -> QCoro::Task<void> {
        out = co_await findPersonForRow(c, QStringLiteral("+41 44 000 20 20"), QStringLiteral("u-ines"));
      }(c, result),
      QStringLiteral("find a person"));
  // The retries' waits pass on the session's clock.
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the search's end"), [&] {
    // Each poll moves the clock by 100 ms, so every retry timer comes due however late it was set.
    session.clock.advance(platform::Millis(100));
    return result.has_value();
  }));
  const PersonFound found = *result;
  // u-ines is a colleague in the demo directory, so finding none shows that the directory load
  // really failed and that the search continued with the number.
  EXPECT_FALSE(found.colleague);
  ASSERT_TRUE(found.contact);
  EXPECT_EQ(found.contact->book, ContactBook::company);

  PersonLink link;
  link.setContainer(&c);
  QSignalSpy opened(&link, &PersonLink::openColleague);
  // The three faults are used up by now, so the directory loads and extension 230 resolves to
  // u-anna.
  link.open(QStringLiteral("230"), QString());
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0][0].toString(), "u-anna");
  // Opening a colleague also writes the selection and the "team" segment to the people screen's
  // memory, in addition to emitting the signal.
  EXPECT_EQ(c.read(peopleScreenMemoryProvider).selectedId, "u-anna");
  EXPECT_EQ(c.read(peopleScreenMemoryProvider).segment, "team");
}

}  // namespace
