/*
 * Keeps the blocklist rows in step with the provider that loads them. The watch set up by start()
 * stores each load result in state_, and rebuild() turns that into keyed rows and emits changed(),
 * on which the property getters depend. Changes don't touch the rows directly: a saved form or a
 * successful removal invalidates the provider, and the new load comes back through the same watch.
 * Adding and editing fill the shared form first and then ask for the sheet.
 */
#include "app/recents/call_blocks_state.h"
#include "app/platform/async/handled_failure.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/recents/call_block_form.h"
#include "app/registry/shell_services.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

namespace tarn::recents {

using types::BlockAction;

namespace {

// Falls back to the bare key while no shell exists, so titles can still be built.
QString shellText(const QString& key, const QVariantMap& args) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

// Converts to local time before dropping the time of day: 23:30 UTC on 1 May is shown as 2 May
// where the clock is two hours ahead.
QString localDate(const QDateTime& t) { return QLocale().toString(t.toLocalTime().date(), QLocale::ShortFormat); }

std::vector<platform::ListRole<CallBlockRow>> blockRoles() {
  using R = CallBlockRow;
  return {
      {"ruleId", [](const R& r) { return QVariant(r.block.id); }},
      {"ruleTitle", [](const R& r) { return QVariant(r.title); }},
      {"ruleDetail", [](const R& r) { return QVariant(r.subtitle); }},
      {"silence", [](const R& r) { return QVariant(r.block.action == BlockAction::silence); }},
      {"active", [](const R& r) { return QVariant(r.block.active); }},
      {"editable", [](const R& r) { return QVariant(!r.block.unversioned); }},
  };
}

}  // namespace

CallBlocksState::CallBlocksState(QObject* parent)
    : ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<CallBlockRow, QString>>(
          [](const CallBlockRow& r) { return r.block.id; }, blockRoles())) {
  form_ = new CallBlockForm([this] { return container().read(core::apiClientProvider); }, this);
  // Invalidating comes before the notice, so the reload is already requested when the toast
  // appears.
  connect(form_, &CallBlockForm::saved, this, [this](bool isNew) {
    container().invalidate(callBlocksProvider);
    emit notice(isNew ? QStringLiteral("app.blocklist.added") : QStringLiteral("app.blocklist.saved"));
  });
}

CallBlocksState::~CallBlocksState() = default;

QAbstractItemModel* CallBlocksState::rows() const { return rows_.get(); }
int CallBlocksState::count() const { return rows_->size(); }

QString CallBlocksState::failureKey() const {
  // A reload in progress hides the earlier error, so the placeholder goes away during a retry.
  if (!state_.hasError() || state_.isLoading()) return {};
  const auto* e = platform::errorAs<CallBlockError>(state_.error());
  if (e && e->outdated()) return QStringLiteral("app.pbxupdate.needed");
  return QStringLiteral("app.blocklist.err_load");
}

bool CallBlocksState::canRetry() const { return failureKey() == u"app.blocklist.err_load"; }

// Looks at the rows, which rebuild() empties on an error; after a failed load this is false and
// failureKey() tells of an old server instead.
bool CallBlocksState::outdated() const {
  for (int i = 0; i < rows_->size(); ++i)
    if (rows_->at(i).block.unversioned) return true;
  return false;
}

void CallBlocksState::start() {
  // A second call would add a second watch and rebuild the rows twice per change.
  if (started_) return;
  started_ = true;
  watch(callBlocksProvider, [this](const platform::AsyncValue<QList<CallBlock>>& v) {
    state_ = v;
    rebuild();
  });
}

void CallBlocksState::rebuild() {
  QList<CallBlockRow> rows;
  // An error leaves the list empty, even if state_ still carries an earlier value.
  if (!state_.hasError())
    for (const CallBlock& b : state_.valueOr({}))
      rows.append(CallBlockRow{b, callBlockTitle(b, shellText), callBlockSubtitle(b, shellText, localDate)});
  rows_->setItems(rows);
  emit changed();
}

void CallBlocksState::retry() { container().invalidate(callBlocksProvider); }

void CallBlocksState::add() {
  form_->begin(CallBlockDraft{});
  emit sheetRequested();
}

void CallBlocksState::edit(const QString& id) {
  for (int i = 0; i < rows_->size(); ++i) {
    const CallBlock& b = rows_->at(i).block;
    if (b.id != id) continue;
    if (b.unversioned) return;  // an old server cannot change a rule
    form_->edit(b);
    emit sheetRequested();
    return;
  }
}

void CallBlocksState::remove(const QString& id) {
  QPointer<CallBlocksState> self(this);
  // Stays empty for an unversioned rule or an id that is not among the rows; the request is then
  // sent without a version.
  std::optional<int> version;
  for (int i = 0; i < rows_->size(); ++i)
    if (rows_->at(i).block.id == id && !rows_->at(i).block.unversioned) version = rows_->at(i).block.version;
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString id, std::optional<int> version, platform::ProviderContainer* c,
         QPointer<CallBlocksState> self) -> QCoro::Task<void> {
        QCoro::Task<bool> removing = platform::stepOrNote(
            [&] { return api->group<CallBlocksApi>().remove(id, version); }, "recents", "the block was not removed");
        const bool removed = co_await std::move(removing);
        // Does not depend on self: the list is invalidated even when the page was closed during
        // the request.
        if (removed) c->invalidate(callBlocksProvider);
        if (self)
          emit self->notice(removed ? QStringLiteral("app.blocklist.removed")
                                    : QStringLiteral("app.blocklist.err_save"));
      }(container().read(core::apiClientProvider), id, version, &container(), self),
      QStringLiteral("[recents] remove a call block"));
}

}  // namespace tarn::recents
