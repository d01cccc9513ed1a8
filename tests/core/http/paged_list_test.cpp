// PagedList: pages appended in order, the failure of a page kept beside the items, late pages
// after a refresh or after dispose dropped, and a page that never answers failing after 30 s.
#include "app/core/http/paged_list.h"

#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarn::core;
using tarn::platform::FakeClock;
using tarn::platform::Promise;

namespace {

using List = PagedList<int>;

// A page source whose answers the test gives: each request waits on its own promise.
struct Source {
  std::map<QString, Promise<List::Page>> pending;  // by cursor ("" for the first page)
  QStringList asked;
  List::FetchPage fetch() {
    return [this](std::optional<QString> cursor) -> QCoro::Task<List::Page> {
      const QString key = cursor.value_or(QString());
      asked.append(key);
      pending[key] = Promise<List::Page>();
      Promise<List::Page> waiting = pending[key];
      co_return co_await waiting;
    };
  }
  void answer(const QString& cursor, List::Page page) { pending.at(cursor).resolve(std::move(page)); }
  void fail(const QString& cursor, std::exception_ptr e) { pending.at(cursor).reject(e); }
};

}  // namespace

TEST(PagedList, PagesAppendAFailedPageKeepsTheItemsAndTheLastPageEndsMore) {
  FakeClock clock;
  Source source;
  int told = 0;
  auto list = List::create(
      source.fetch(), [&] { ++told; }, clock);
  QCoro::Task<void> first = list->refresh();
  EXPECT_TRUE(list->loading());
  source.answer("", {{1, 2}, QStringLiteral("c2")});
  tarn::test::runTask(std::move(first));
  EXPECT_EQ(list->items(), (QList<int>{1, 2}));
  EXPECT_TRUE(list->loaded());
  const auto firstLoadedAt = list->loadedAt();
  EXPECT_TRUE(firstLoadedAt.has_value());

  QCoro::Task<void> second = list->loadMore();
  source.fail("c2", std::make_exception_ptr(ApiFailure::unreachableOnly()));
  tarn::test::runTask(std::move(second));
  EXPECT_EQ(list->items(), (QList<int>{1, 2}));
  ASSERT_TRUE(list->error().has_value());
  EXPECT_TRUE(list->error()->unreachable);
  EXPECT_FALSE(list->loading());

  QCoro::Task<void> third = list->loadMore();
  EXPECT_FALSE(list->error().has_value());  // a new request clears the failure
  source.answer("c2", {{3}, std::nullopt});
  tarn::test::runTask(std::move(third));
  EXPECT_EQ(list->items(), (QList<int>{1, 2, 3}));
  EXPECT_EQ(list->loadedAt(), firstLoadedAt);  // only a first page sets it
  EXPECT_EQ(list->nextCursor(), std::nullopt);
  const int asked = int(source.asked.size());
  tarn::test::runTask(list->loadMore());
  EXPECT_EQ(source.asked.size(), asked);  // nothing left to load
  EXPECT_GT(told, 4);
}

TEST(PagedList, ARefreshDropsTheLatePageOfTheGenerationBeforeAndDisposeDropsEverything) {
  FakeClock clock;
  Source source;
  int told = 0;
  auto list = List::create(
      source.fetch(), [&] { ++told; }, clock);
  QCoro::Task<void> first = list->refresh();
  source.answer("", {{1}, QStringLiteral("c2")});
  tarn::test::runTask(std::move(first));
  QCoro::Task<void> late = list->loadMore();
  QCoro::Task<void> again = list->refresh();
  EXPECT_TRUE(list->items().isEmpty());
  source.answer("c2", {{99}, std::nullopt});
  tarn::test::runTask(std::move(late));
  EXPECT_TRUE(list->items().isEmpty());
  source.answer("", {{7}, std::nullopt});
  tarn::test::runTask(std::move(again));
  EXPECT_EQ(list->items(), (QList<int>{7}));

  // A first page that fails after earlier success keeps no items.
  QCoro::Task<void> failing = list->refresh();
  source.fail("", std::make_exception_ptr(std::runtime_error("decode")));
  tarn::test::runTask(std::move(failing));
  EXPECT_TRUE(list->items().isEmpty());
  ASSERT_TRUE(list->error().has_value());
  EXPECT_EQ(*list->error(), ApiFailure());  // not a transport failure: no flag

  QCoro::Task<void> afterDispose = list->refresh();
  list->dispose();
  const int before = told;
  source.answer("", {{5}, std::nullopt});
  tarn::test::runTask(std::move(afterDispose));
  EXPECT_TRUE(list->items().isEmpty());
  EXPECT_EQ(told, before);
}

TEST(PagedList, APageThatNeverAnswersFailsAsUnreachableAfterThirtySeconds) {
  FakeClock clock;
  Source source;
  auto list = List::create(
      source.fetch(), [] {}, clock);
  QCoro::Task<void> first = list->refresh();
  clock.advance(std::chrono::milliseconds(29999));
  EXPECT_TRUE(list->loading());
  clock.advance(std::chrono::milliseconds(1));
  tarn::test::runTask(std::move(first));
  EXPECT_FALSE(list->loading());
  ASSERT_TRUE(list->error().has_value());
  EXPECT_EQ(*list->error(), ApiFailure::unreachableOnly());
  // The page that answers after all is dropped; answering it also ends its waiting fetch.
  source.answer("", {{7}, std::nullopt});
  EXPECT_TRUE(list->items().isEmpty());
  EXPECT_EQ(*list->error(), ApiFailure::unreachableOnly());
}
