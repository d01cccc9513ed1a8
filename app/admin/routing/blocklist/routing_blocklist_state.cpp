/*
 * Drives the blocklist tab and its rule form. The tab watches the permissions and the rules
 * provider, keeps the last good list in rules_ and rebuilds the row model from it in show(). The
 * form edits a draft through setDraft(), validates it and creates or updates the rule; its closed
 * signal carries the flags formClosed() takes, which reloads the list. Both run network work as
 * detached coroutines, so after a wait they check a shared alive flag before touching members.
 */
#include "app/admin/routing/blocklist/routing_blocklist_state.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLocale>
#include <QtCore/QTimeZone>
#include <QtQml/QJSEngine>

namespace tarn::admin {

// --- the tab

BlocklistTabState::BlocklistTabState(QObject* parent)
    : RoutingPageState(parent),
      rows_(std::make_unique<platform::KeyedListModel<BlockRuleRowView>>(
          [](const BlockRuleRowView& r) { return r.id; },
          std::vector<platform::ListRole<BlockRuleRowView>>{
              platform::listRole("ruleId", &BlockRuleRowView::id),
              platform::listRole("rowTitle", &BlockRuleRowView::title),
              platform::listRole("rowSubtitle", &BlockRuleRowView::subtitle),
              platform::listRole("silence", &BlockRuleRowView::silence)})) {}

// The watch callbacks write to members, so they are released in this body, before the members are
// destroyed.
BlocklistTabState::~BlocklistTabState() { releaseSubscriptions(); }

void BlocklistTabState::start() {
  // A second call would register both watches again and handle each update twice.
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    emit changed();
  });
  watch(inboundBlocklistProvider, [this](const platform::AsyncValue<QList<BlockRule>>& v) {
    const bool wasReloading = reloading_;
    reloading_ = v.isLoading();
    // Only a settled, error-free value replaces the rules. While a reload runs or after it fails,
    // the earlier list stays, and loaded_ never goes back to false.
    if (v.hasValue() && !v.isLoading() && !v.hasError()) {
      rules_ = v.value();
      loaded_ = true;
      errorKey_.clear();
    }
    if (v.hasError() && !v.isLoading()) errorKey_ = adminErrorKey(v.error());
    show();
    // Fires on the step from loading to settled, after a failure too, so a waiting view is
    // released either way. It comes after show(), when the rows are already up to date.
    if (wasReloading && !reloading_) emit reloaded();
  });
}

void BlocklistTabState::reload() { container().invalidate(inboundBlocklistProvider); }

void BlocklistTabState::setTextLookup(const QJSValue& lookup) {
  lookup_ = lookup;
  show();
}

QString BlocklistTabState::text(const QString& key, const QVariantMap& args) const {
  // Until the view hands in a function, or when it returns something other than a string, the key
  // itself serves as the text.
  if (!lookup_.isCallable()) return key;
  QJSEngine* engine = qjsEngine(this);
  QJSValue fn = lookup_;
  const QJSValue got = fn.call({QJSValue(key), engine ? engine->toScriptValue(args) : QJSValue()});
  return got.isString() ? got.toString() : key;
}

// The pointer leads into rules_ and is good only until the next load replaces the list; copy the
// rule before any co_await.
const BlockRule* BlocklistTabState::ruleOf(const QString& id) const {
  for (const BlockRule& r : rules_)
    if (r.id == id) return &r;
  return nullptr;
}

QString BlocklistTabState::labelOf(const QString& ruleId) const {
  const BlockRule* rule = ruleOf(ruleId);
  return rule ? blockRuleLabel(*rule, [this](const QString& k, const QVariantMap& a) { return text(k, a); })
              : QString();
}

void BlocklistTabState::show() {
  const BlockText lookup = [this](const QString& k, const QVariantMap& a) { return text(k, a); };
  const auto date = [](const QDateTime& t) { return QLocale().toString(t.date(), QLocale::ShortFormat); };
  QList<BlockRuleRowView> rows;
  for (const BlockRule& r : rules_)
    rows.append(
        {r.id, blockRuleLabel(r, lookup), blockRuleSubtitle(r, lookup, date), r.action == types::BlockAction::silence});
  rows_->setItems(rows);
  emit changed();
}

QString BlocklistTabState::phase() const {
  // The error phase exists only before the first successful load. Later failures set errorKey_ but
  // leave the phase at "list" or "empty".
  if (!loaded_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return rules_.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

void BlocklistTabState::remove(const QString& ruleId) {
  if (!canEdit() || !ruleOf(ruleId)) return;
  platform::detach(removeTask(ruleId), QStringLiteral("admin blocklist remove"));
}

QCoro::Task<void> BlocklistTabState::removeTask(QString ruleId) {
  const BlockRule* found = ruleOf(ruleId);
  if (!found) co_return;
  // The list may reload while the question is open, so the rule is copied. The removal then sends
  // the version the user saw.
  const BlockRule rule = *found;
  // Held locally because the tab, and alive_ with it, may be gone when the coroutine resumes.
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<bool> asking =
      confirm({QStringLiteral("app.admin_blocklist.remove_title"), QStringLiteral("app.admin_blocklist.remove_body"),
               QStringLiteral("app.blocklist.remove")},
              {{QStringLiteral("name"), labelOf(ruleId)}});
  const bool go = co_await std::move(asking);
  if (!go || !*alive) co_return;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  std::optional<QString> failure;
  // A missing client is thrown inside the attempt, so it ends as an ordinary failure with its own
  // message key.
  auto attempt = platform::outcomeOf([&] {
    if (!api) throw core::ApiError::blankForm();
    return api->group<InboundBlocklistApi>().remove(rule);
  });
  const platform::Outcome<void> removed = co_await std::move(attempt);
  if (!removed) failure = adminErrorKey(removed.failure());
  if (!*alive) co_return;
  // Stale or not, the list is read again after a removal.
  reload();
  // A page no longer shown still reloads its list; only the toast is dropped.
  if (!shown()) co_return;
  emit toast(failure.value_or(QStringLiteral("app.admin_blocklist.removed")), {});
}

void BlocklistTabState::formClosed(bool saved, bool added) {
  if (!saved || !shown()) return;
  reload();
  emit toast(added ? QStringLiteral("app.admin_blocklist.added") : QStringLiteral("app.admin_blocklist.saved"), {});
}

// --- the form

BlockRuleFormState::BlockRuleFormState(QObject* parent)
    : platform::ViewModel(parent), expiry_(new BlockRuleExpiry(*this)) {
  // The expiry part has no state of its own, so any change of the form has to refresh its
  // properties.
  connect(this, &BlockRuleFormState::changed, expiry_, &BlockRuleExpiry::redraw);
}
BlockRuleFormState::~BlockRuleFormState() { *alive_ = false; }

// Resets what an earlier use of the form left behind, so old messages don't appear on the next
// rule. Without a rule the draft starts from its defaults: a number, blocked with 603, calls but
// not SMS.
void BlockRuleFormState::openRule(const std::optional<BlockRule>& rule) {
  rule_ = rule;
  draft_ = rule ? draftOf(*rule) : BlockRuleDraft{};
  submitted_ = false;
  saving_ = false;
  serverErrorKey_.clear();
  emit changed();
}

// An id the tab doesn't hold, or an object of another type, opens the form for a new rule. The
// rule is copied, so a later reload of the tab doesn't alter the form.
void BlockRuleFormState::open(QObject* tab, const QString& ruleId) {
  std::optional<BlockRule> rule;
  if (auto* state = qobject_cast<BlocklistTabState*>(tab))
    for (const BlockRule& r : state->rules())
      if (r.id == ruleId) rule = r;
  openRule(rule);
}

QDateTime BlockRuleFormState::now() { return container().read(core::clockProvider)->now(); }

// The setters and the expiry part all end here. An equal draft emits nothing, which keeps a QML
// field that writes back its own value from looping.
void BlockRuleFormState::setDraft(BlockRuleDraft next) {
  if (next == draft_) return;
  draft_ = std::move(next);
  emit changed();
}

void BlockRuleFormState::setKind(const QString& kind) {
  BlockRuleDraft d = draft_;
  // An unknown name keeps the current kind; setAction treats its names the same way.
  d.kind = types::fromName<types::BlockKind>(kind).value_or(d.kind);
  setDraft(d);
}
void BlockRuleFormState::setAction(const QString& action) {
  BlockRuleDraft d = draft_;
  d.action = types::fromName<types::BlockAction>(action).value_or(d.action);
  setDraft(d);
}
void BlockRuleFormState::setCalls(bool on) {
  BlockRuleDraft d = draft_;
  d.calls = on;
  setDraft(d);
}
void BlockRuleFormState::setSms(bool on) {
  BlockRuleDraft d = draft_;
  d.sms = on;
  setDraft(d);
}
void BlockRuleFormState::setRuleEnabled(bool on) {
  BlockRuleDraft d = draft_;
  d.enabled = on;
  setDraft(d);
}
void BlockRuleFormState::setSipStatus(int code) {
  if (code != 603 && code != 486 && code != 404 && code != 403) return;
  BlockRuleDraft d = draft_;
  d.sipStatus = code;
  setDraft(d);
}
void BlockRuleFormState::setPattern(const QString& text) {
  BlockRuleDraft d = draft_;
  d.pattern = text;
  setDraft(d);
}
void BlockRuleFormState::setDid(const QString& text) {
  BlockRuleDraft d = draft_;
  d.did = text;
  setDraft(d);
}
void BlockRuleFormState::setNote(const QString& text) {
  BlockRuleDraft d = draft_;
  d.note = text.left(kBlockNoteLimit);
  setDraft(d);
}

// A validation message outranks the server's. It is worked out anew on each read, so it follows
// the edits, while a server error stays until the next valid save or until the form is opened
// again.
QString BlockRuleFormState::messageKey() const {
  if (submitted_) {
    const QString invalid = validateBlockRule(draft_, const_cast<BlockRuleFormState*>(this)->now());
    if (!invalid.isEmpty()) return QStringLiteral("app.") + invalid;
  }
  return serverErrorKey_;
}

void BlockRuleFormState::save() {
  if (saving_) return;
  platform::detach(saveTask(), QStringLiteral("admin blocklist save"));
}

QCoro::Task<void> BlockRuleFormState::saveTask() {
  // Checked here as well as in save(), since this task can be started directly.
  if (saving_) co_return;
  submitted_ = true;
  if (!validateBlockRule(draft_, now()).isEmpty()) {
    emit changed();
    co_return;
  }
  const std::shared_ptr<bool> alive = alive_;
  saving_ = true;
  serverErrorKey_.clear();
  emit changed();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  // Settled before the wait, because openRule() can replace rule_ while the request runs.
  const bool added = !rule_;
  try {
    if (!api) throw core::ApiError::blankForm();
    InboundBlocklistApi& group = api->group<InboundBlocklistApi>();
    QCoro::Task<BlockRule> writing = rule_ ? group.update(*rule_, draft_) : group.create(draft_);
    co_await std::move(writing);
  } catch (...) {
    if (!*alive) co_return;
    saving_ = false;
    serverErrorKey_ = adminErrorKey(std::current_exception());
    emit changed();
    co_return;
  }
  if (!*alive) co_return;
  saving_ = false;
  emit changed();
  // Emitted last, once saving_ is cleared: a handler may close the form, and nothing here reads a
  // member afterwards.
  emit closed(true, added);
}

}  // namespace tarn::admin
