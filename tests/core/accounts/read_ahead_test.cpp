#include "app/core/accounts/read_ahead.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn::core {
namespace {

using keychain::JobError;
using keychain::JobKind;
using keychain::JobOutcome;

JobOutcome found(const QString& text) { return {JobError::none, 0, {}, text}; }
const JobOutcome kFailed{JobError::other, 2, QStringLiteral("no daemon"), {}};

// One item's read ahead, with what the jobs handed to it heard and what had to run by itself.
struct Fixture {
  ReadAhead ahead{QStringLiteral("velk_settings"), QStringLiteral("velk.vault.v1")};
  std::vector<QString> heard;  // the texts the taken reads were answered with
  int readsAgain = 0;

  bool job(JobKind kind, const QString& service = QStringLiteral("velk_settings"),
           const QString& key = QStringLiteral("velk.vault.v1")) {
    return ahead.take(kind, service, key, [this](JobOutcome o) { heard.push_back(o.text); });
  }
  void answer(const JobOutcome& o) {
    ahead.answer(o, [this](const ReadAhead::Done& done) {
      ++readsAgain;
      done(found(QStringLiteral("read again")));
    });
  }
};

TEST(ReadAhead, TheFirstReadTakesTheAnswerWhetherItComesBeforeOrAfter) {
  Fixture before;
  before.answer(found(QStringLiteral("vault")));
  EXPECT_TRUE(before.job(JobKind::read));
  EXPECT_FALSE(before.job(JobKind::read));  // a second read asks the store itself
  EXPECT_EQ(before.heard, std::vector<QString>{QStringLiteral("vault")});

  Fixture after;
  EXPECT_TRUE(after.job(JobKind::read));
  EXPECT_TRUE(after.heard.empty());
  after.answer(found(QStringLiteral("vault")));
  EXPECT_EQ(after.heard, std::vector<QString>{QStringLiteral("vault")});
}

TEST(ReadAhead, AChangeOfTheItemFirstDropsTheAnswer) {
  for (const JobKind change : {JobKind::write, JobKind::remove}) {
    for (const bool answeredFirst : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "change " << int(change) << ", answered first " << answeredFirst);
      Fixture f;
      if (answeredFirst) f.answer(found(QStringLiteral("stale")));
      EXPECT_FALSE(f.job(change));  // the change itself runs
      if (!answeredFirst) f.answer(found(QStringLiteral("stale")));
      EXPECT_FALSE(f.job(JobKind::read));  // and the read after it asks the store
      EXPECT_TRUE(f.heard.empty());
    }
  }
}

TEST(ReadAhead, AFailureIsNotKeptAndAWaitingReadAsksAgain) {
  Fixture early;
  early.answer(kFailed);
  EXPECT_FALSE(early.job(JobKind::read));

  Fixture waiting;
  EXPECT_TRUE(waiting.job(JobKind::read));
  waiting.answer(kFailed);
  EXPECT_EQ(waiting.readsAgain, 1);
  EXPECT_EQ(waiting.heard, std::vector<QString>{QStringLiteral("read again")});
}

TEST(ReadAhead, OtherItemsAreNotTakenAndLeaveTheAnswer) {
  Fixture f;
  f.answer(found(QStringLiteral("vault")));
  EXPECT_FALSE(f.job(JobKind::read, QStringLiteral("velk_settings"), QStringLiteral("other")));
  EXPECT_FALSE(f.job(JobKind::write, QStringLiteral("other_service")));
  EXPECT_TRUE(f.job(JobKind::read));
  EXPECT_EQ(f.heard, std::vector<QString>{QStringLiteral("vault")});
}

}  // namespace
}  // namespace tarn::core
