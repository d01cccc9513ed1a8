/*
 * Backs the status panel, the status editor and the presence privacy page. The panel copies the
 * view of myStatusProvider into two list models; a change is written to the server by a detached
 * coroutine and comes back through a reload of that provider. The editor works on a copy of one
 * status taken when it opens, and the privacy page keeps the shown choice beside the last saved
 * one. Coroutines that may outlast their object copy its alive_ flag before suspending, and the
 * destructor clears the flag, so they check it before touching members again.
 */
#include "app/contacts/status_screens.h"

#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::contacts {

namespace {

// The order is part of the code: clearChoiceNamed() casts an index in this list to ClearChoice, so
// it must match the enumerators. "custom" has to stay last because the editor's clearChoices()
// cuts off the last entry.
const QStringList kClearChoices{QStringLiteral("never"), QStringLiteral("m30"),   QStringLiteral("h1"),
                                QStringLiteral("h4"),    QStringLiteral("today"), QStringLiteral("week"),
                                QStringLiteral("custom")};
// Used both to show an end and to parse one, so the text offered by customEndDefault() can be read
// back by applyWithClear().
const QString kEndFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// An unknown name gives -1 and becomes never; "h1" has index 2 and becomes the enumerator with
// value 2.
ClearChoice clearChoiceNamed(const QString& name) {
  const int i = kClearChoices.indexOf(name);
  return i < 0 ? ClearChoice::never : static_cast<ClearChoice>(i);
}

// Any presence other than the two named here is drawn as away, unknown values included.
QString dotOf(const StatusDefinition& d) {
  const QString p = definitionPresence(d);
  if (p == u"available") return QStringLiteral("available");
  if (p == u"do_not_disturb") return QStringLiteral("dnd");
  return QStringLiteral("away");
}

std::shared_ptr<core::ApiClient> apiOf(platform::ProviderContainer& c) { return c.read(core::apiClientProvider); }

}  // namespace

// Gives at most one chip per entry of kChips, in that order, using the first status of the
// matching kind. With the statuses away A, away B and available C, the result is the chip
// "available" for C and the chip "busy" for A; without a do-not-disturb status there is no "dnd"
// chip. With no status in force, selected is empty and equals no chip key.
QList<QuickChipRow> quickChips(const StatusState& state) {
  const StatusDefinition* inForce = inForceDefinition(state);
  const QString selected = inForce ? quickStatusKeyOf(*inForce) : QString();
  const struct {
    const char* key;
    const char* kind;
    const char* label;
  } kChips[] = {{"available", "available", "app.team.status.available"},
                {"busy", "away", "app.team.status.away"},
                {"dnd", "dnd", "app.team.status.do_not_disturb"}};
  QList<QuickChipRow> rows;
  for (const auto& chip : kChips) {
    for (const StatusDefinition& d : state.statuses) {
      if (d.kind != QLatin1String(chip.kind)) continue;
      const QString key = QLatin1String(chip.key);
      rows.append({key, d.id, QLatin1String(chip.label), key == selected});
      break;
    }
  }
  return rows;
}

QList<StatusRow> statusRows(const StatusState& state) {
  const QString inForce = inForceStatusId(state);
  QList<StatusRow> rows;
  for (const StatusDefinition& d : state.statuses) {
    // The list model uses the id as the row's key, so a repeated id is dropped and its first
    // occurrence is kept.
    if (std::any_of(rows.cbegin(), rows.cend(), [&](const StatusRow& r) { return r.id == d.id; })) continue;
    const QString key = statusKindTextKey(d.kind);
    // A row carries either a text key, for a kind that has one, or a ready label, with the other
    // left empty.
    rows.append({d.id, key, key.isEmpty() ? statusLabel(d) : QString(), d.emoji.value_or(QString()).trimmed(), dotOf(d),
                 d.id == inForce, d.kind == u"custom"});
  }
  return rows;
}

// ---- the status panel

MyStatusPanelState::MyStatusPanelState(QObject* parent)
    : platform::ViewModel(parent),
      chips_(std::make_unique<platform::KeyedListModel<QuickChipRow>>(
          [](const QuickChipRow& r) { return r.key; },
          std::vector<platform::ListRole<QuickChipRow>>{platform::listRole("chipKey", &QuickChipRow::key),
                                                        platform::listRole("statusId", &QuickChipRow::statusId),
                                                        platform::listRole("labelKey", &QuickChipRow::labelKey),
                                                        platform::listRole("selected", &QuickChipRow::selected)})),
      statuses_(std::make_unique<platform::KeyedListModel<StatusRow>>(
          [](const StatusRow& r) { return r.id; },
          std::vector<platform::ListRole<StatusRow>>{
              platform::listRole("statusId", &StatusRow::id), platform::listRole("titleKey", &StatusRow::titleKey),
              platform::listRole("label", &StatusRow::title), platform::listRole("emoji", &StatusRow::emoji),
              platform::listRole("dot", &StatusRow::dot), platform::listRole("inForce", &StatusRow::inForce),
              platform::listRole("custom", &StatusRow::custom)})) {}

MyStatusPanelState::~MyStatusPanelState() {
  *alive_ = false;
  // Must happen here, while chips_ and statuses_ still exist: the watch callback fills them
  // through this, and the base class is destroyed after these members.
  releaseSubscriptions();
}

void MyStatusPanelState::start() {
  if (started_) return;
  started_ = true;
  watch(myStatusProvider, [this](const MyStatusView& v) {
    view_ = v;
    if (v.value) {
      chips_->setItems(quickChips(*v.value));
      statuses_->setItems(statusRows(*v.value));
    } else if (v.error) {
      // The rows are emptied for an error without a value. A view with neither value nor error
      // leaves the old rows in place, so the lists do not go blank during a wait.
      chips_->setItems({});
      statuses_->setItems({});
    }
    emit changed();
  });
}

QString MyStatusPanelState::inForceId() const { return view_.value ? inForceStatusId(*view_.value) : QString(); }

bool MyStatusPanelState::tileShown() const { return view_.value && inForceDefinition(*view_.value); }

// This and the next three methods split the tile by kind. A custom status shows its own name and
// emoji with app.me.your_status beneath; any other kind shows the key app.me.set_custom_status as
// title, with no subtitle or emoji.
QString MyStatusPanelState::tileTitle() const {
  const StatusDefinition* d = view_.value ? inForceDefinition(*view_.value) : nullptr;
  return d && d->kind == u"custom" ? d->name : QString();
}

QString MyStatusPanelState::tileTitleKey() const {
  const StatusDefinition* d = view_.value ? inForceDefinition(*view_.value) : nullptr;
  return d && d->kind != u"custom" ? QStringLiteral("app.me.set_custom_status") : QString();
}

QString MyStatusPanelState::tileSubtitleKey() const {
  const StatusDefinition* d = view_.value ? inForceDefinition(*view_.value) : nullptr;
  return d && d->kind == u"custom" ? QStringLiteral("app.me.your_status") : QString();
}

QString MyStatusPanelState::tileEmoji() const {
  const StatusDefinition* d = view_.value ? inForceDefinition(*view_.value) : nullptr;
  return d && d->kind == u"custom" ? d->emoji.value_or(QString()).trimmed() : QString();
}

// A status without a temporary entry has no end, which is reported as an empty string.
QString MyStatusPanelState::inForceUntil() const {
  if (!view_.value || !view_.value->temporary) return QString();
  return view_.value->temporary->until.toLocalTime().toString(kEndFormat);
}

QStringList MyStatusPanelState::clearChoices() const { return kClearChoices; }

// The pointer leads into view_ and is valid until the watch callback replaces the view. Use it at
// once or copy the status, as setMyStatus() does by taking it by value.
const StatusDefinition* MyStatusPanelState::find(const QString& id) const {
  if (!view_.value) return nullptr;
  for (const StatusDefinition& d : view_.value->statuses)
    if (d.id == id) return &d;
  return nullptr;
}

bool MyStatusPanelState::isCustom(const QString& statusId) const {
  const StatusDefinition* d = find(statusId);
  return d && d->kind == u"custom";
}

QString MyStatusPanelState::defaultClearOf(const QString& statusId) const {
  const StatusDefinition* d = find(statusId);
  return clearChoiceName(d ? defaultClearChoice(*d) : ClearChoice::never);
}

// One hour from now, cut to the minute: at 14:20:45 the field starts with 15:20 of that day.
QString MyStatusPanelState::customEndDefault() const { return now().addSecs(3600).toString(kEndFormat); }

// Sets the chip's status with no end. A key without a chip, or a chip whose status is gone from
// the view, does nothing. The false reports progress and failure at the chips and not at the tile.
void MyStatusPanelState::applyQuick(const QString& key) {
  if (quickSaving_) return;
  for (const QuickChipRow& chip : chips_->items()) {
    if (chip.key != key) continue;
    const StatusDefinition* d = find(chip.statusId);
    if (!d) return;
    platform::detach(setMyStatus(*d, std::nullopt, false), QStringLiteral("[status] quick"));
    return;
  }
}

// A custom status is not sent from here: the signal asks for the time to clear it, with the
// status's default offered, and applyWithClear() does the sending. Other kinds are sent at once,
// unless already in force.
void MyStatusPanelState::pick(const QString& statusId) {
  const StatusDefinition* d = find(statusId);
  if (!d || tileSaving_) return;
  if (d->kind == u"custom") {
    emit clearAfterWanted(statusId, clearChoiceName(defaultClearChoice(*d)));
    return;
  }
  if (statusId == inForceId()) return;
  platform::detach(setMyStatus(*d, std::nullopt, true), QStringLiteral("[status] pick"));
}

void MyStatusPanelState::applyWithClear(const QString& statusId, const QString& choice, const QString& customEnd) {
  const StatusDefinition* d = find(statusId);
  if (!d || tileSaving_) return;
  const ClearChoice c = clearChoiceNamed(choice);
  QDateTime custom;
  if (c == ClearChoice::custom) {
    // Text that does not match kEndFormat, or names an impossible date such as 2024-02-30, ends
    // the call before anything is sent.
    custom = QDateTime::fromString(customEnd.trimmed(), kEndFormat);
    if (!custom.isValid()) return;
  }
  platform::detach(setMyStatus(*d, untilForChoice(c, now(), custom), true), QStringLiteral("[status] pick"));
}

// Before start() nothing is being watched, so there is no shown view to refresh.
void MyStatusPanelState::reload() {
  if (!started_) return;
  platform::detach(container().readNotifier(myStatusProvider).reload(), QStringLiteral("[status] reload"));
}

// Sends the status, asks for a reload, then writes the presence mirror. An end given in until
// makes the status temporary; without one it is set by id alone. The chips and the tile have
// separate saving and failed flags, chosen by fromTile, so one does not show the other's progress.
QCoro::Task<void> MyStatusPanelState::setMyStatus(StatusDefinition definition, std::optional<QDateTime> until,
                                                  bool fromTile) {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = apiOf(container());
  // Taken before the first suspension, because container() cannot be called on a panel that was
  // destroyed meanwhile. The reload then still runs for other users of the provider.
  platform::ProviderContainer* c = &container();
  (fromTile ? tileSaving_ : quickSaving_) = true;
  (fromTile ? tileFailed_ : quickFailed_) = false;
  emit changed();
  bool ok = true;
  try {
    if (until) {
      QCoro::Task<StatusState> setting = setTemporaryStatus(api, definition.id, temporaryDurationSecs(*until, now()));
      (void)co_await std::move(setting);
    } else {
      QCoro::Task<StatusState> setting = setStatusId(api, definition.id);
      (void)co_await std::move(setting);
    }
  } catch (const StatusError& e) {
    qInfo().noquote() << "[status] not changed:" << e.what();
    ok = false;
  }
  if (ok) {
    // Detached, so the new status can appear while the mirror is still being written.
    platform::detach(c->readNotifier(myStatusProvider).reload(), QStringLiteral("[status] reload"));
    // The presence mirror is best effort: its failure leaves the change standing.
    QCoro::Task<bool> mirroring = platform::stepOrNote([&] { return setPresenceMirror(api, definition, until); },
                                                       "status", "presence mirror not written");
    // Awaited before the saving flag is cleared, so another change from the same control is
    // refused until the mirror step has ended.
    co_await std::move(mirroring);
  }
  if (!*alive) co_return;
  (fromTile ? tileSaving_ : quickSaving_) = false;
  (fromTile ? tileFailed_ : quickFailed_) = !ok;
  emit changed();
}

// ---- the status editor

StatusEditorState::StatusEditorState(QObject* parent) : platform::ViewModel(parent) {}
StatusEditorState::~StatusEditorState() { *alive_ = false; }

// Reads the view once, without watching it, so a later reload does not overwrite what the user is
// typing. An empty or unknown id opens an empty form for a new status.
void StatusEditorState::open(const QString& statusId) {
  const MyStatusView view = container().read(myStatusProvider);
  std::optional<StatusDefinition> found;
  bool current = false;
  if (view.value && !statusId.isEmpty()) {
    for (const StatusDefinition& d : view.value->statuses)
      if (d.id == statusId) {
        found = d;
        break;
      }
    current = statusId == inForceStatusId(*view.value);
  }
  openOn(found, current);
}

void StatusEditorState::openOn(std::optional<StatusDefinition> definition, bool isCurrent) {
  definition_ = std::move(definition);
  isCurrent_ = isCurrent && definition_;
  text_ = definition_ ? definition_->name : QString();
  emoji_ = definition_ ? definition_->emoji.value_or(QString()) : QString();
  // The status's own presence comes first, then its effective one, each if it is a known colour;
  // otherwise "available" stays.
  colour_ = QStringLiteral("available");
  if (definition_) {
    if (definition_->presence && isKnownPresenceColour(*definition_->presence))
      colour_ = *definition_->presence;
    else if (isKnownPresenceColour(definition_->effectivePresence))
      colour_ = definition_->effectivePresence;
  }
  defaultClear_ = definition_ ? defaultClearChoice(*definition_) : ClearChoice::never;
  // Clears what an earlier use left behind. After a successful write saving_ is still true, so
  // without this a reopened editor would refuse to save.
  saving_ = false;
  submitted_ = false;
  serverError_.clear();
  emit changed();
}

// An unchanged value emits nothing, so a bound field that writes back what it was just given does
// not cause another round of updates.
void StatusEditorState::setText(const QString& v) {
  if (v == text_) return;
  text_ = v;
  emit changed();
}
void StatusEditorState::setEmoji(const QString& v) {
  if (v == emoji_) return;
  emoji_ = v;
  emit changed();
}
void StatusEditorState::setColour(const QString& v) {
  if (v == colour_ || !isKnownPresenceColour(v)) return;
  colour_ = v;
  emit changed();
}
// "custom" cannot be a default, since it needs a date chosen at the time of use. An unknown name
// is taken as never.
void StatusEditorState::setDefaultClear(const QString& name) {
  const ClearChoice c = clearChoiceNamed(name);
  if (c == defaultClear_ || c == ClearChoice::custom) return;
  defaultClear_ = c;
  emit changed();
}

// Form errors are held back until the first save attempt and then checked anew with each call, so
// they vanish as the user corrects the text. They take precedence over a server error.
QString StatusEditorState::errorKey() const {
  if (submitted_) {
    const QString key = validateStatusForm(text_, emoji_);
    if (!key.isEmpty()) return key;
  }
  return serverError_;
}

// U+FE0F asks for the coloured emoji form of characters that also have a plain text form.
QStringList StatusEditorState::emojiPicks() const {
  static const QStringList kPicks{
      QStringLiteral("\U0001F3A7"), QStringLiteral("\U0001F4C5"),       QStringLiteral("\U0001F37D\uFE0F"),
      QStringLiteral("\u2615"),     QStringLiteral("\U0001F3D6\uFE0F"), QStringLiteral("\u2708\uFE0F"),
      QStringLiteral("\U0001F3E0"), QStringLiteral("\U0001F697"),       QStringLiteral("\U0001F912"),
      QStringLiteral("\U0001F393"), QStringLiteral("\U0001F6E0\uFE0F"), QStringLiteral("\U0001F4DE")};
  return kPicks;
}

// The seven choices without the last, "custom", which setDefaultClear() refuses.
QStringList StatusEditorState::clearChoices() const { return kClearChoices.mid(0, kClearChoices.size() - 1); }

void StatusEditorState::save() {
  if (saving_) return;
  submitted_ = true;
  emit changed();
  if (!validateStatusForm(text_, emoji_).isEmpty()) return;
  const QString name = text_.trimmed();
  const QString e = emoji_.trimmed();
  // An emoji field of blanks is sent as no emoji, not as an empty string.
  const std::optional<QString> emoji = e.isEmpty() ? std::nullopt : std::optional(e);
  const std::optional<QString> clearAfter = clearChoiceWire(defaultClear_);
  const std::optional<QString> presence = colour_;
  if (!definition_) {
    platform::detach(
        run([=](std::shared_ptr<core::ApiClient> api) { return createStatus(api, name, emoji, presence, clearAfter); }),
        QStringLiteral("[status] create"));
  } else {
    // The write works on its own copy, since openOn() can replace definition_ while the request is
    // under way.
    const StatusDefinition d = *definition_;
    platform::detach(run([=](std::shared_ptr<core::ApiClient> api) {
                       return updateStatus(api, d, name, emoji, presence, clearAfter);
                     }),
                     QStringLiteral("[status] update"));
  }
}

void StatusEditorState::remove() {
  if (saving_ || !definition_) return;
  // A status in force is refused here without a request. isCurrent_ dates from the opening of the
  // editor.
  if (isCurrent_) {
    serverError_ = QStringLiteral("app.mystatus.err_delete_current");
    emit changed();
    return;
  }
  const StatusDefinition d = *definition_;
  platform::detach(run([=](std::shared_ptr<core::ApiClient> api) { return deleteStatus(api, d); }),
                   QStringLiteral("[status] delete"));
}

// Shared by create, update and delete. The action is a parameter by value and so lives in the
// coroutine's frame; the lambda below may refer to it because it is awaited before the frame ends.
QCoro::Task<void> StatusEditorState::run(std::function<QCoro::Task<void>(std::shared_ptr<core::ApiClient>)> action) {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = apiOf(container());
  platform::ProviderContainer* c = &container();
  saving_ = true;
  serverError_.clear();
  emit changed();
  // A version conflict, a refused value and no network read alike to the user.
  QCoro::Task<bool> running = platform::stepOrNote([&] { return action(api); }, "status", "editor write failed");
  const bool ok = co_await std::move(running);
  // Comes before the alive check, so the provider also learns of a change whose editor has been
  // closed.
  if (ok) platform::detach(c->readNotifier(myStatusProvider).reload(), QStringLiteral("[status] reload"));
  if (!*alive) co_return;
  if (ok) {
    // saving_ stays true on success, which refuses a second save while the page closes; openOn()
    // resets it.
    emit closed(true);
    co_return;
  }
  saving_ = false;
  serverError_ = QStringLiteral("app.mystatus.err_save");
  emit changed();
}

// ---- presence privacy

PresencePrivacyState::PresencePrivacyState(QObject* parent) : platform::ViewModel(parent) {}
PresencePrivacyState::~PresencePrivacyState() { *alive_ = false; }

// Ordered from the widest audience to the narrowest.
QStringList PresencePrivacyState::scopes() const {
  return {QStringLiteral("company"), QStringLiteral("department"), QStringLiteral("hidden")};
}

void PresencePrivacyState::start() { platform::detach(load(), QStringLiteral("[privacy] load")); }
void PresencePrivacyState::retry() {
  if (!loading_) platform::detach(load(), QStringLiteral("[privacy] load"));
}

// Failures are held in an Outcome and not thrown, so loading_ is cleared on success and failure
// alike.
QCoro::Task<void> PresencePrivacyState::load() {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = apiOf(container());
  loading_ = true;
  loadErrorKey_.clear();
  canRetry_ = false;
  emit changed();
  QCoro::Task<platform::Outcome<PresencePrivacy>> loading =
      platform::outcomeOf([&] { return loadPresencePrivacy(api); });
  const platform::Outcome<PresencePrivacy> value = co_await std::move(loading);
  QString errorKey = QStringLiteral("app.panels.load_failed");
  bool retry = true;
  if (const PrivacyError* e = platform::errorAs<PrivacyError>(value.failure())) {
    // These two kinds would meet the same answer again, so they show their own text and offer no
    // retry. Other failures keep the general text and the retry.
    if (e->kind == PrivacyFailureKind::unavailable || e->kind == PrivacyFailureKind::forbidden) {
      errorKey = privacyErrorTextKey(e->kind);
      retry = false;
    }
  } else if (!value) {
    platform::noteHandledFailure("privacy", "not loaded", value.failure());
  }
  if (!*alive) co_return;
  loading_ = false;
  if (value) {
    // Both start equal, which lets choose() detect a real change by comparing with lastSaved_.
    choice_ = lastSaved_ = value.value();
  } else {
    loadErrorKey_ = errorKey;
    canRetry_ = retry;
  }
  emit changed();
}

// Ignored for an unknown scope or section, while a load or save runs, and after a failed load,
// when there is no loaded choice to change.
void PresencePrivacyState::choose(const QString& section, const QString& scope) {
  const std::optional<PresenceScope> s = scopeFromWire(scope);
  if (!s || saving_ || loading_ || !loadErrorKey_.isEmpty()) return;
  PresencePrivacy next = choice_;
  if (section == u"status")
    next.statusScope = *s;
  else if (section == u"activity")
    next.activityScope = *s;
  else
    return;
  choice_ = next;
  messageKey_.clear();
  emit changed();
  // A combination that valid() rejects stays on screen without being sent, so the user can adjust
  // the other section and have both stored by one save. Going back to the last saved choice sends
  // nothing.
  if (next.valid() && next != lastSaved_) platform::detach(save(), QStringLiteral("[privacy] save"));
}

// Sends the choice on screen; choose() refuses changes while saving_ is set, so it cannot shift
// under the request.
QCoro::Task<void> PresencePrivacyState::save() {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = apiOf(container());
  saving_ = true;
  messageKey_.clear();
  emit changed();
  QCoro::Task<platform::Outcome<PresencePrivacy>> saving =
      platform::outcomeOf([&] { return savePresencePrivacy(api, choice_); });
  const platform::Outcome<PresencePrivacy> stored = co_await std::move(saving);
  QString failure = QStringLiteral("app.panels.load_failed");
  if (const PrivacyError* e = platform::errorAs<PrivacyError>(stored.failure()))
    failure = privacyErrorTextKey(e->kind);
  else if (!stored)
    platform::noteHandledFailure("privacy", "not saved", stored.failure());
  if (!*alive) co_return;
  saving_ = false;
  if (stored) {
    // The server's answer is taken over, even where it differs from what was sent.
    lastSaved_ = choice_ = stored.value();
    messageKey_ = QStringLiteral("app.panels.saved");
  } else {
    // A refused choice is taken back, so the page again shows what was last stored.
    choice_ = lastSaved_;
    messageKey_ = failure;
  }
  emit changed();
}

}  // namespace tarn::contacts
