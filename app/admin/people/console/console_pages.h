#pragma once
// The rows of a console list read page by page (the audit log, the call history): the first page
// on every reload, the next one by cursor. A reply of an older reload is dropped (a load counter);
// a failed first page is the error phase; a failed next page keeps the list and hands its error
// key back for a toast. Owned by the page's state: once it is gone, whatever comes back is dropped.
// A fetch is `(std::optional<QString> cursor) -> QCoro::Task<P>`, P holding `rows` and `nextCursor`.
// Threading: event loop only.

#include "app/admin/people/console/admin_errors.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tarn::admin {

template <class Row, class View>
class ConsolePages {
 public:
  using ViewOf = std::function<View(const Row&, const QLocale&)>;

  // `changed` runs after every change of what the list shows.
  ConsolePages(std::unique_ptr<platform::KeyedListModel<View>> model, ViewOf viewOf, std::function<void()> changed)
      : model_(std::move(model)), viewOf_(std::move(viewOf)), changed_(std::move(changed)) {}
  ~ConsolePages() { *alive_ = false; }
  ConsolePages(const ConsolePages&) = delete;
  ConsolePages& operator=(const ConsolePages&) = delete;

  platform::KeyedListModel<View>& rows() { return *model_; }
  QObject* rowsObject() { return model_.get(); }
  const std::optional<QList<Row>>& all() const { return all_; }
  // "loading", "error", "empty", "list"
  QString phase() const {
    if (!all_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
    return all_->isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
  }
  QString errorKey() const { return errorKey_; }
  bool hasMore() const { return nextCursor_.has_value(); }
  bool loadingMore() const { return loadingMore_; }

  // True when this reload's outcome was shown (not dropped for a newer one or the owner's end).
  template <class Fetch>
  QCoro::Task<bool> reload(Fetch fetch) {
    const std::shared_ptr<bool> alive = alive_;
    const int mine = ++counter_;
    if (all_ || !errorKey_.isEmpty()) {
      all_.reset();
      nextCursor_.reset();
      errorKey_.clear();
      show();
    }
    QCoro::Task<Outcome<PageOf<Fetch>>> loading = attempt(fetch(std::optional<QString>()));
    Outcome<PageOf<Fetch>> got = co_await std::move(loading);
    std::optional<PageOf<Fetch>>& page = got.first;
    const QString& failure = got.second;
    if (!*alive || mine != counter_) co_return false;
    if (page) {
      all_ = std::move(page->rows);
      views_.clear();
      nextCursor_ = std::move(page->nextCursor);
    } else {
      errorKey_ = failure;
    }
    show();
    co_return true;
  }

  // The next page appended; the error key of a failed one (the list kept), else "".
  template <class Fetch>
  QCoro::Task<QString> loadMore(Fetch fetch) {
    if (!nextCursor_ || loadingMore_) co_return QString();
    const std::shared_ptr<bool> alive = alive_;
    const int mine = counter_;
    loadingMore_ = true;
    changed_();
    QCoro::Task<Outcome<PageOf<Fetch>>> loading = attempt(fetch(nextCursor_));
    Outcome<PageOf<Fetch>> got = co_await std::move(loading);
    std::optional<PageOf<Fetch>>& page = got.first;
    const QString& failure = got.second;
    if (!*alive) co_return QString();
    if (page && mine == counter_ && all_) {
      const QLocale locale;
      for (const Row& r : page->rows) views_.append(viewOf_(r, locale));
      all_->append(std::move(page->rows));
      nextCursor_ = std::move(page->nextCursor);
    }
    loadingMore_ = false;
    show();
    co_return page ? QString() : failure;
  }

  // Shows the rows read so far (views made again only when their count differs).
  void show() {
    if (!all_) {
      views_.clear();
    } else if (views_.size() != all_->size()) {
      views_.clear();
      views_.reserve(all_->size());
      const QLocale locale;
      for (const Row& r : *all_) views_.append(viewOf_(r, locale));
    }
    try {
      model_->setItems(views_);
    } catch (const platform::ListModelError&) {
      // A server that repeats an id on a later page: the rows shown stay.
    }
    changed_();
  }

 private:
  template <class Fetch>
  using PageOf = typename std::invoke_result_t<Fetch&, std::optional<QString>>::value_type;
  // The page, or the failure's key.
  template <class P>
  using Outcome = std::pair<std::optional<P>, QString>;

  template <class P>
  static QCoro::Task<Outcome<P>> attempt(QCoro::Task<P> loading) {
    auto attempt = platform::outcomeOf(std::move(loading));
    platform::Outcome<P> got = co_await std::move(attempt);
    Outcome<P> out;
    if (got)
      out.first = std::move(got).value();
    else
      out.second = adminErrorKey(got.failure());
    co_return out;
  }

  std::unique_ptr<platform::KeyedListModel<View>> model_;
  ViewOf viewOf_;
  std::function<void()> changed_;
  std::optional<QList<Row>> all_;
  std::optional<QString> nextCursor_;
  QList<View> views_;  // of all_, in step with it
  QString errorKey_;
  bool loadingMore_ = false;
  int counter_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
