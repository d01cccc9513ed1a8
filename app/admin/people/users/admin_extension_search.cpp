/*
 * Turns the server's extension records into a searchable list. The provider reads the pages
 * through a guarded call, maps each record to a plain row and sorts the result; the state object
 * watches that provider and keeps the last good result in all_. Typing causes no request: show()
 * filters all_ again and hands the view rows to rows_, so a new query and a finished load both end
 * in the same step. start() must run before anything is loaded.
 */
#include "app/admin/people/users/admin_extension_search.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/routing_lists.h"
#include "app/core/http/api_failure.h"

#include <algorithm>

namespace tarn::admin {

ExtensionSearchRow extensionSearchRowOf(const core::ExtensionRecord& e) {
  return {e.id, e.number, e.displayName.value_or(QString()), e.kind.value_or(QString())};
}

void sortExtensionRows(QList<ExtensionSearchRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const ExtensionSearchRow& a, const ExtensionSearchRow& b) {
    return QString::compare(a.number, b.number, Qt::CaseSensitive) < 0;
  });
}

QString normaliseExtensionQuery(const QString& typed) { return typed.trimmed().toLower(); }

// Expects a query that normaliseExtensionQuery has already prepared: " Ann " typed must arrive as
// "ann", since only the name is lower-cased here.
bool extensionMatches(const ExtensionSearchRow& row, const QString& query) {
  return query.isEmpty() || row.number.contains(query) || row.displayName.toLower().contains(query);
}

QStringList extensionNumbers(const QList<ExtensionSearchRow>& rows) {
  QStringList out;
  out.reserve(rows.size());
  for (const ExtensionSearchRow& r : rows) out.append(r.number);
  return out;
}

QCoro::Task<ExtensionRows> loadExtensionRows(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<ExtensionRows> guarded = core::guardAdminCall<ExtensionRows>([api]() -> QCoro::Task<ExtensionRows> {
    QCoro::Task<core::ExtensionPages> reading = core::loadExtensionPages(api);
    const core::ExtensionPages pages = co_await std::move(reading);
    ExtensionRows out;
    out.incomplete = pages.incomplete;
    out.rows.reserve(pages.items.size());
    for (const core::ExtensionRecord& e : pages.items) out.rows.append(extensionSearchRowOf(e));
    sortExtensionRows(out.rows);
    co_return out;
  });
  co_return co_await std::move(guarded);
}

const platform::FutureProvider<ExtensionRows> extensionRowsProvider(
    QStringLiteral("extensionRowsProvider"), [](platform::Ref& ref) -> QCoro::Task<ExtensionRows> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // Without a client the load fails here with an ApiError, before any request.
      if (!api) throw core::ApiError::blankForm();
      QCoro::Task<ExtensionRows> loading = loadExtensionRows(api);
      co_return co_await std::move(loading);
    });

// Only a person with a name gets an avatar. A "user" row 204 named Ann Lee gets the title "Ann
// Lee" and the openTitle "204 · Ann Lee"; with no name the title is "204".
ExtensionRowView extensionRowView(const ExtensionSearchRow& r) {
  const bool person = r.kind == u"user";
  return {r.id,
          r.displayName.isEmpty() ? r.number : r.displayName,
          person ? QStringLiteral("app.admin.ext_kind_user") : QStringLiteral("app.admin.ext_kind_other"),
          r.number,
          person && !r.displayName.isEmpty(),
          r.number + QStringLiteral(" · ") + r.displayName};
}

AdminExtensionSearchState::AdminExtensionSearchState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<ExtensionRowView>>(
          [](const ExtensionRowView& r) { return r.id; },
          std::vector<platform::ListRole<ExtensionRowView>>{
              platform::listRole("extensionId", &ExtensionRowView::id),
              platform::listRole("rowTitle", &ExtensionRowView::title),
              platform::listRole("subtitleKey", &ExtensionRowView::subtitleKey),
              platform::listRole("extensionNumber", &ExtensionRowView::number),
              platform::listRole("showAvatar", &ExtensionRowView::avatar),
              platform::listRole("openTitle", &ExtensionRowView::openTitle)})) {}

// The watch callback uses rows_ and all_, so the subscription must end while they still exist.
AdminExtensionSearchState::~AdminExtensionSearchState() { releaseSubscriptions(); }

QString AdminExtensionSearchState::phase() const {
  // errorKey_ is cleared only by a good value, so after a failed first load a retry still reads
  // "error" until rows arrive.
  if (!all_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return rows_->size() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

void AdminExtensionSearchState::setQuery(const QString& typed) {
  const QString q = normaliseExtensionQuery(typed);
  // Compared after normalising, so an added trailing space rebuilds nothing.
  if (q == query_) return;
  query_ = q;
  show();
}

void AdminExtensionSearchState::start() {
  if (started_) return;
  started_ = true;
  watch(extensionRowsProvider, [this](const platform::AsyncValue<ExtensionRows>& v) {
    const bool wasReloading = reloading_;
    reloading_ = v.isLoading();
    if (v.hasValue() && !v.isLoading() && !v.hasError()) {
      all_ = v.value();
      errorKey_.clear();
    }
    if (v.hasError() && !all_) errorKey_ = adminErrorKey(v.error());
    show();
    // Fires once loading ends, with rows or with an error.
    if (wasReloading && !reloading_) emit reloaded();
  });
}

void AdminExtensionSearchState::reload() { container().invalidate(extensionRowsProvider); }

void AdminExtensionSearchState::show() {
  QList<ExtensionRowView> views;
  if (all_)
    for (const ExtensionSearchRow& r : all_->rows)
      if (extensionMatches(r, query_)) views.append(extensionRowView(r));
  rows_->setItems(views);
  emit changed();
}

}  // namespace tarn::admin
