#pragma once
// PagedList<T>: one list a screen shows from cursor pages. refresh() starts again from the first
// page; loadMore() appends the page at the next cursor. A page has 30 s; a failed page is kept as
// an ApiFailure in error() (the list never throws), with the loaded items left in place. Results
// of a request older than the last refresh, or after dispose(), change nothing. Every visible
// change calls the listener (never after dispose()).
// Threading: event loop only. Made through PagedList::create, so that a page in flight keeps it.

#include "app/core/http/api_failure.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/timeout.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {

// Any failure as an ApiFailure: an ApiFailure stays itself, a transport failure gives its flags,
// a time-out the unreachable flag alone, anything else no flag.
ApiFailure toApiFailure(const std::exception_ptr& failure);

template <typename T>
class PagedList : public std::enable_shared_from_this<PagedList<T>> {
 public:
  struct Page {
    QList<T> items;
    std::optional<QString> next;
  };
  using FetchPage = std::function<QCoro::Task<Page>(std::optional<QString> cursor)>;
  static constexpr std::chrono::milliseconds kPageTimeout{30000};

  static std::shared_ptr<PagedList> create(FetchPage fetch, std::function<void()> listener,
                                           platform::TimerService& timers = platform::systemTimers()) {
    return std::shared_ptr<PagedList>(new PagedList(std::move(fetch), std::move(listener), timers));
  }

  const QList<T>& items() const { return items_; }
  const std::optional<QString>& nextCursor() const { return nextCursor_; }
  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  const std::optional<ApiFailure>& error() const { return error_; }
  const std::optional<QDateTime>& loadedAt() const { return loadedAt_; }
  int generation() const { return generation_; }
  bool disposed() const { return disposed_; }

  QCoro::Task<void> refresh() {
    ++generation_;
    items_ = {};
    nextCursor_.reset();
    loaded_ = false;
    return loadPage(std::nullopt);
  }
  // The page after the loaded ones, unless none is left or one is on its way.
  QCoro::Task<void> loadMore() {
    if (!nextCursor_ || loading_) return []() -> QCoro::Task<void> { co_return; }();
    return loadPage(nextCursor_);
  }
  QCoro::Task<void> loadPage(std::optional<QString> cursor) {
    std::shared_ptr<PagedList> self = this->shared_from_this();
    const int generation = generation_;
    loading_ = true;
    error_.reset();
    notify();
    QCoro::Task<platform::Outcome<Page>> fetching =
        platform::outcomeOf([this, &cursor] { return platform::withTimeout(fetch_(cursor), kPageTimeout, timers_); });
    const platform::Outcome<Page> page = co_await std::move(fetching);
    if (generation != generation_ || disposed_) co_return;
    if (page) {
      items_ = items_ + page->items;
      nextCursor_ = page->next;
      loaded_ = true;
      if (!cursor) loadedAt_ = QDateTime::currentDateTime();
    } else {
      error_ = toApiFailure(page.failure());
    }
    loading_ = false;
    notify();
  }
  // Installs the items without the ones that match, or with one replaced, and tells the listener.
  void removeWhere(const std::function<bool(const T&)>& matches) {
    QList<T> kept;
    for (const T& item : items_)
      if (!matches(item)) kept.append(item);
    items_ = kept;
    notify();
  }
  void replaceAt(qsizetype index, T item) {
    if (index < 0 || index >= items_.size()) return;
    QList<T> next = items_;
    next[index] = std::move(item);
    items_ = next;
    notify();
  }
  void dispose() {
    disposed_ = true;
    listener_ = nullptr;
  }

 private:
  PagedList(FetchPage fetch, std::function<void()> listener, platform::TimerService& timers)
      : fetch_(std::move(fetch)), listener_(std::move(listener)), timers_(timers) {}
  void notify() {
    if (!disposed_ && listener_) listener_();
  }

  FetchPage fetch_;
  std::function<void()> listener_;
  platform::TimerService& timers_;
  QList<T> items_;
  std::optional<QString> nextCursor_;
  bool loading_ = false;
  bool loaded_ = false;
  std::optional<ApiFailure> error_;
  std::optional<QDateTime> loadedAt_;
  int generation_ = 0;
  bool disposed_ = false;
};

}  // namespace tarn::core
