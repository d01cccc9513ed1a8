// Who a caller is: the title and detail line made of what the sources found, the order the
// sources are asked in, and sources that fail or never answer.
#include "app/core/identity/caller_identity.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "tests/platform/async/launch.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::test::runTask;

namespace {

// Formats just one number and returns all others unchanged, so the expected texts show whether a
// number went through the formatter or was taken raw.
QString spaced(const QString& n) { return n == u"+4930123" ? QStringLiteral("+49 30 123") : n; }

// The rows fill these by position. Inside the facts the order is phonebook match, device name,
// directory name, picture, so the device name is written before the directory name although the
// directory wins.
struct BuildCase {
  const char* name;
  CallParty party;
  CallerFacts facts;
  CallerIdentity expected;
};

}  // namespace

TEST(CallerIdentity, TheTitleIsTheFirstNameFoundAndTheSubtitleWhatElseIsKnown) {
  const BookMatch book{QStringLiteral("Ada Book"), QStringLiteral("Acme")};
  const QByteArray png("png-bytes");
  const QString number = QStringLiteral("+4930123");
  // The title is the first name that is not blank, in the order party, phonebook, directory,
  // device, and the number comes last. The subtitle joins company and formatted number, leaving
  // out whatever the title already says: for the contact "Acme" of the company "Acme" only "+49 30
  // 123" remains. The company is still used when the party brings its own name. A party named by
  // its raw number keeps that title and gets no subtitle.
  const BuildCase cases[] = {
      {"party name first",
       {number, QStringLiteral("Ada SIP")},
       {book, {}, QStringLiteral("Ada Dir"), {}},
       {QStringLiteral("Ada SIP"), QStringLiteral("Acme · +49 30 123"), std::nullopt}},
      {"phonebook name",
       {number, {}},
       {book, QStringLiteral("Ada Device"), QStringLiteral("Ada Dir"), png},
       {QStringLiteral("Ada Book"), QStringLiteral("Acme · +49 30 123"), png}},
      {"directory before device",
       {number, {}},
       {std::nullopt, QStringLiteral("Ada Device"), QStringLiteral("Ada Dir"), {}},
       {QStringLiteral("Ada Dir"), QStringLiteral("+49 30 123"), std::nullopt}},
      {"device contact",
       {number, QStringLiteral("  ")},
       {std::nullopt, QStringLiteral("Ada Device"), {}, {}},
       {QStringLiteral("Ada Device"), QStringLiteral("+49 30 123"), std::nullopt}},
      {"the number alone", {number, {}}, {}, {QStringLiteral("+49 30 123"), std::nullopt, std::nullopt}},
      {"a party named by its number", {number, number}, {}, {number, std::nullopt, std::nullopt}},
      {"detail equal to the title",
       {number, {}},
       {BookMatch{QStringLiteral("Acme"), QStringLiteral("Acme")}, {}, {}, {}},
       {QStringLiteral("Acme"), QStringLiteral("+49 30 123"), std::nullopt}},
      {"nothing at all", {}, {}, {QString(), std::nullopt, std::nullopt}},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(buildCallerIdentity(c.party, c.facts, spaced), c.expected);
  }
}

namespace {

// One log shared by all sources of a test. The lambdas hold it by reference, so it has to be
// declared before the sources and outlive every lookup.
struct Asked {
  QStringList order;
};

// The name is logged when the lookup starts, not when it ends. A coroutine lambda reads its
// captures from the closure, so the source must still exist while its lookup runs.
CallerIdentitySources::BookLookup answering(Asked& asked, QString name, std::optional<BookMatch> match) {
  return [&asked, name, match](QString) -> QCoro::Task<std::optional<BookMatch>> {
    asked.order.append(name);
    co_return match;
  };
}

CallerIdentitySources::BookLookup failing(Asked& asked, QString name) {
  return [&asked, name](QString) -> QCoro::Task<std::optional<BookMatch>> {
    asked.order.append(name);
    // The unreachable co_return after this makes the lambda a coroutine, so the error arrives when
    // the lookup is awaited, like that of a real phonebook.
    throw std::runtime_error("phonebook unavailable");
    co_return std::nullopt;
  };
}

CallerIdentitySources::BookLookup silent(Asked& asked, QString name,
                                         tarn::platform::Promise<std::optional<BookMatch>> never) {
  return [&asked, name, never](QString) -> QCoro::Task<std::optional<BookMatch>> {
    asked.order.append(name);
    // The copy lives in the coroutine frame and lasts as long as the wait does, whatever becomes
    // of the closure.
    auto waiting = never;
    co_return co_await waiting;
  };
}

CallerIdentitySources directoryOf(Asked& asked) {
  CallerIdentitySources s;
  s.directoryId = [&asked](const QString& number) -> std::optional<QString> {
    asked.order.append(QStringLiteral("directory"));
    if (number == u"sip:201@pbx.example") return QStringLiteral("u-201");
    return std::nullopt;
  };
  s.directoryName = [](const QString& id) { return id == u"u-201" ? QStringLiteral("Grace Dir") : QString(); };
  s.avatarBytes = [&asked](QString id) -> QCoro::Task<std::optional<QByteArray>> {
    asked.order.append(QStringLiteral("avatar ") + id);
    co_return QByteArray("grace.png");
  };
  return s;
}

}  // namespace

TEST(CallerIdentity, ThePhonebooksAreAskedInTurnAndTheFirstContactFoundEndsTheSearch) {
  tarn::platform::FakeClock clock;
  {
    Asked asked;
    CallerIdentitySources s = directoryOf(asked);
    s.personalBook = answering(asked, QStringLiteral("personal"), BookMatch{QStringLiteral("Mine"), {}});
    s.companyBook = answering(asked, QStringLiteral("company"), BookMatch{QStringLiteral("Theirs"), {}});
    // Both books would match, but the company book is missing from the order because the personal
    // one already did. The directory is asked all the same, since the picture comes from there,
    // and its name "Grace Dir" loses to the one from the book.
    const CallerIdentity found = runTask(lookupCallerIdentity(s, {QStringLiteral("sip:201@pbx.example"), {}}, clock));
    EXPECT_EQ(found.title, QStringLiteral("Mine"));
    EXPECT_EQ(found.avatar, QByteArray("grace.png"));
    EXPECT_EQ(asked.order,
              QStringList({QStringLiteral("personal"), QStringLiteral("directory"), QStringLiteral("avatar u-201")}));
  }
  {
    // A failing personal book counts as not found.
    Asked asked;
    CallerIdentitySources s = directoryOf(asked);
    s.personalBook = failing(asked, QStringLiteral("personal"));
    s.companyBook =
        answering(asked, QStringLiteral("company"), BookMatch{QStringLiteral("Theirs"), QStringLiteral("Sales")});
    // The directory does not know this number, so there is no id, no avatar step and no picture.
    // The search goes on to the company book in spite of the exception.
    const CallerIdentity found = runTask(lookupCallerIdentity(s, {QStringLiteral("+4930123"), {}}, clock));
    EXPECT_EQ(found, (CallerIdentity{QStringLiteral("Theirs"), QStringLiteral("Sales · +4930123"), std::nullopt}));
    EXPECT_EQ(asked.order,
              QStringList({QStringLiteral("personal"), QStringLiteral("company"), QStringLiteral("directory")}));
  }
  {
    // A number of letters only skips the books and may still be a colleague's address.
    Asked asked;
    CallerIdentitySources s = directoryOf(asked);
    s.personalBook = answering(asked, QStringLiteral("personal"), BookMatch{QStringLiteral("Mine"), {}});
    s.companyBook = answering(asked, QStringLiteral("company"), std::nullopt);
    // Replaces the directory with one that accepts anything and logs what it is given, to show
    // that the address arrives whole, with its "sip:" prefix.
    s.directoryId = [&asked](const QString& number) -> std::optional<QString> {
      asked.order.append(QStringLiteral("directory ") + number);
      return QStringLiteral("u-201");
    };
    const CallerIdentity found = runTask(lookupCallerIdentity(s, {QStringLiteral("sip:grace@pbx"), {}}, clock));
    EXPECT_EQ(found.title, QStringLiteral("Grace Dir"));
    // The personal book would have matched, so its absence here proves that it was skipped and not
    // merely without a result.
    EXPECT_EQ(asked.order, QStringList({QStringLiteral("directory sip:grace@pbx"), QStringLiteral("avatar u-201")}));
  }
}

TEST(CallerIdentity, ABookThatNeverAnswersIsLeftAfterThreeSecondsAndTheNextOneAsked) {
  tarn::platform::FakeClock clock;
  Asked asked;
  tarn::platform::Promise<std::optional<BookMatch>> never;
  CallerIdentitySources s = directoryOf(asked);
  s.personalBook = silent(asked, QStringLiteral("personal"), never);
  s.companyBook = answering(asked, QStringLiteral("company"), BookMatch{QStringLiteral("Theirs"), {}});
  std::optional<CallerIdentity> found;
  // Launched and not awaited, because the test has to move the clock while the lookup is still
  // waiting.
  auto looking = tarn::test::launch([&]() -> QCoro::Task<void> {
    QCoro::Task<CallerIdentity> task = lookupCallerIdentity(s, {QStringLiteral("0301234"), {}}, clock);
    found = co_await std::move(task);
  });
  // Lets the lookup reach the silent book, so that its time limit starts counting before the clock
  // is moved.
  tarn::test::drainEvents();
  // One millisecond short of the limit nothing may have changed: no result, and the company book
  // not asked yet. The last millisecond then ends the wait.
  clock.advance(kCallerSourceLimit - std::chrono::milliseconds(1));
  tarn::test::drainEvents();
  EXPECT_FALSE(found);
  EXPECT_EQ(asked.order, QStringList({QStringLiteral("personal")}));
  clock.advance(std::chrono::milliseconds(1));
  runTask(std::move(looking));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, QStringLiteral("Theirs"));
  EXPECT_EQ(asked.order,
            QStringList({QStringLiteral("personal"), QStringLiteral("company"), QStringLiteral("directory")}));
  never.resolve(std::nullopt);  // a late answer is dropped
  tarn::test::drainEvents();
  EXPECT_EQ(found->title, QStringLiteral("Theirs"));
}

TEST(CallerIdentity, TheProvidersOwnLookupKnowsThePartyAlone) {
  tarn::platform::ProviderContainer container;
  // With nothing overridden in the container, the name and the number can only come from the party
  // itself, and the number is shown as it was given.
  const CallerIdentityLookup lookup = container.read(callerIdentityProvider);
  const std::optional<CallerIdentity> found =
      runTask(lookup({QStringLiteral("+4930123"), QStringLiteral("Front desk")}));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (CallerIdentity{QStringLiteral("Front desk"), QStringLiteral("+4930123"), std::nullopt}));
}
