/*
 * Loads the user's statuses and the office-hours link, holds the editors for both, and saves each
 * on its own path. Setters change an editor and emit changed; save, saveOffice and removeOffice
 * raise a busy flag and then run a detached coroutine that reports through notice. The coroutines
 * share alive_, which tells them whether the view model still exists when they resume, and load
 * also uses generation_ to drop outdated answers. After a status save everything is read again,
 * while an office change goes through tookLink.
 */
#include "app/recents/forwarding_view_model.h"
#include "app/platform/async/handled_failure.h"

#include "app/contacts/public/status_schedule.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QVariantMap>

namespace tarn::recents {

namespace {

// Turns the "" that QML uses for no choice into an empty optional.
std::optional<QString> orNone(const QString& id) { return id.isEmpty() ? std::nullopt : std::optional<QString>(id); }

// Rethrows the stored error to sort it by type. An HTTP failure without a response and an error of
// another type both give 0, which saveNow reports as a general failure.
int statusOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::HttpException& e) {
    return e.response ? e.response->statusCode : 0;
  } catch (...) {
    return 0;
  }
}

// The office-hours link's failure text, by the failure's kind.
QString scheduleProblem(std::exception_ptr error) {
  if (const auto* e = platform::errorAs<contacts::StatusError>(error)) {
    switch (e->kind) {
      case contacts::StatusErrorKind::conflict:
        return QStringLiteral("app.fwd.save_conflict");
      case contacts::StatusErrorKind::forbidden:
        return QStringLiteral("app.fwdsched.err.forbidden");
      case contacts::StatusErrorKind::invalid:
        return QStringLiteral("app.fwdsched.err.invalid");
      default:
        break;
    }
  }
  // Reached by the other StatusError kinds and by errors of other types.
  return QStringLiteral("app.fwd.save_failed");
}

}  // namespace

ForwardingEditorViewModel::ForwardingEditorViewModel(QObject* parent) : ViewModel(parent) {}

// Running coroutines hold their own copy of this shared flag, so they can read it after the object
// is gone and stop before touching a member.
ForwardingEditorViewModel::~ForwardingEditorViewModel() { *alive_ = false; }

std::shared_ptr<core::ApiClient> ForwardingEditorViewModel::api() const {
  return const_cast<ForwardingEditorViewModel*>(this)->container().read(core::apiClientProvider);
}

void ForwardingEditorViewModel::start() {
  // started_ is not reset, so a second start does nothing; retry is the way to read again.
  if (started_) return;
  started_ = true;
  platform::detach(load(), QStringLiteral("[forwarding] load"));
}

void ForwardingEditorViewModel::retry() {
  loading_ = true;
  failed_ = false;
  emit changed();
  platform::detach(load(), QStringLiteral("[forwarding] load"));
}

QCoro::Task<void> ForwardingEditorViewModel::load() {
  const std::shared_ptr<bool> alive = alive_;
  // A newer load makes older ones give up: if load 1 is still waiting when retry starts load 2,
  // load 1 resumes, finds 1 != 2 and leaves without changing anything.
  const int generation = ++generation_;
  std::optional<contacts::StatusState> state;
  std::optional<OfficeStatusLink> link;
  try {
    const std::shared_ptr<core::ApiClient> client = api();
    // The two reads run one after the other, so a failure here skips the link as well. Either
    // failure only leaves an optional empty, which the check after the try block turns into
    // failed_.
    QCoro::Task<contacts::StatusState> reading = contacts::loadMyStatus(client);
    state = co_await std::move(reading);
    const std::shared_ptr<status::StatusScheduleRepository> links =
        container().read(status::statusScheduleRepositoryProvider);
    QCoro::Task<OfficeStatusLink> linking = links->load();
    link = co_await std::move(linking);
  } catch (const std::exception&) {
  }
  // alive must be tested first, because generation_ is a member and may be gone.
  if (!*alive || generation != generation_) co_return;
  loading_ = false;
  // Both answers are needed, and an empty status list counts as a failure too. A failed reload
  // leaves the earlier editors and link in place.
  failed_ = !state || !link || state->statuses.isEmpty();
  if (!failed_) {
    // took has to come before the office editor is built, since it makes sure editor_ holds the
    // statuses used there.
    took(std::move(*state));
    link_ = std::move(link);
    office_.emplace(*link_, editor_->state().statuses);
    // Keeps the office editor as it was loaded, apart from the edits made in office_.
    officeStart_ = office_;
  }
  emit listsChanged();
  emit changed();
}

void ForwardingEditorViewModel::took(contacts::StatusState state) {
  // The key is taken before the state is moved away. While it matches the last one the same editor
  // stays and receives the new state; a different key builds a new editor, and whatever was typed
  // in the old one is dropped.
  const QString key = ForwardingProfileEditor::viewKey(state);
  if (editor_ && key == viewKey_) {
    editor_->updateState(std::move(state));
    return;
  }
  viewKey_ = key;
  editor_.emplace(std::move(state));
}

QVariantList ForwardingEditorViewModel::statuses() const {
  QVariantList out;
  if (!editor_) return out;
  for (const contacts::StatusDefinition& s : editor_->state().statuses)
    out.append(QVariantMap{{QStringLiteral("id"), s.id}, {QStringLiteral("name"), s.name}});
  return out;
}

QString ForwardingEditorViewModel::shownProblem(const QString& field) const {
  // Problems stay hidden until a save was refused, then follow the form as it is edited.
  if (!editor_ || !editor_->showErrors) return {};
  return forwardingFormProblems(editor_->form, editor_->state().limits).value(field);
}

QVariantList ForwardingEditorViewModel::rules() const {
  QVariantList out;
  if (!editor_) return out;
  auto& editor = const_cast<ForwardingProfileEditor&>(*editor_);
  for (const QString& key : forwardRuleKeys()) {
    const ForwardTargetChoice choice = editor.form.choiceOf(key);
    // Splits at the first dot, so "external.busy" would give "external" and "busy".
    const qsizetype dot = key.indexOf(u'.');
    out.append(QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("caller"), key.left(dot)},
                           {QStringLiteral("condition"), key.mid(dot + 1)},
                           {QStringLiteral("kind"), choice.kind ? fwdTargetWire(*choice.kind) : QString()},
                           {QStringLiteral("takesNumber"), choice.kind && fwdTargetTakesNumber(*choice.kind)},
                           {QStringLiteral("number"), editor.ruleNumberField(key)},
                           {QStringLiteral("error"), shownProblem(key)}});
  }
  return out;
}

QStringList ForwardingEditorViewModel::ruleKeysOf(const QString& caller) const {
  QStringList out;
  // The dot is part of the prefix, so only a whole caller name matches: "intern" does not find the
  // keys of "internal".
  for (const QString& key : forwardRuleKeys())
    if (key.startsWith(caller + u'.')) out.append(key);
  return out;
}

QVariantMap ForwardingEditorViewModel::ruleOf(const QString& key) const {
  // Builds all rules anew at each call and returns the one asked for. An unknown key ends in the
  // empty rule below, just as when nothing is loaded.
  for (const QVariant& r : rules())
    if (r.toMap().value(QStringLiteral("key")).toString() == key) return r.toMap();
  // Nothing loaded yet: an empty rule of the key.
  const qsizetype dot = key.indexOf(u'.');
  // For a key without a dot, left(-1) returns the whole string, so "internal" becomes the caller
  // and the condition stays "".
  return QVariantMap{{QStringLiteral("key"), key},
                     {QStringLiteral("caller"), key.left(dot)},
                     {QStringLiteral("condition"), dot < 0 ? QString() : key.mid(dot + 1)},
                     {QStringLiteral("kind"), QString()},
                     {QStringLiteral("takesNumber"), false},
                     {QStringLiteral("number"), QString()},
                     {QStringLiteral("error"), QString()}};
}

QStringList ForwardingEditorViewModel::targetKinds() const {
  QStringList out{QString()};
  for (FwdTarget t : fwdTargets()) out.append(fwdTargetWire(t));
  return out;
}

void ForwardingEditorViewModel::selectStatus(const QString& id) {
  // The selection cannot move while a save runs.
  if (!editor_ || saving_) return;
  editor_->select(id);
  emit changed();
}

void ForwardingEditorViewModel::setText(const QString& field, const QString& value) {
  if (!editor_) return;
  if (field == u"name") {
    // The field is what the user sees, the form is what gets checked and saved, so both are set
    // together.
    editor_->nameField = value;
    editor_->form.name = value;
  } else if (field == u"ringTimeout") {
    editor_->ringTimeoutField = value;
    editor_->form.ringTimeoutText = value;
  } else if (field == u"mobileDelay") {
    editor_->mobileDelayField = value;
    editor_->form.mobileDelayText = value;
  } else {
    return;
  }
  emit changed();
}

void ForwardingEditorViewModel::setFlag(const QString& field, bool value) {
  if (!editor_) return;
  if (field == u"acceptMultipleCalls")
    editor_->form.acceptMultipleCalls = value;
  else if (field == u"alsoRingMobile")
    editor_->form.alsoRingMobile = value;
  else if (field == u"mobileConfirm")
    editor_->form.mobileConfirm = value;
  else
    return;
  emit changed();
}

void ForwardingEditorViewModel::setRuleKind(const QString& key, const QString& kind) {
  if (!editor_ || !forwardRuleKeys().contains(key)) return;
  const std::optional<FwdTarget> target = fwdTargetOfWire(kind);
  // Only "" may stand for no target; an unknown kind is ignored rather than clearing the rule.
  if (!target && !kind.isEmpty()) return;
  // The form drops the number for kinds that take none, while the typed field keeps it for a later
  // change back.
  const QString number = target && fwdTargetTakesNumber(*target) ? editor_->ruleNumberField(key) : QString();
  editor_->form.setChoice(key, ForwardTargetChoice{target, number});
  emit changed();
}

void ForwardingEditorViewModel::setRuleNumber(const QString& key, const QString& number) {
  if (!editor_ || !forwardRuleKeys().contains(key)) return;
  // Stored even if the present kind takes no number; the form follows only when it does.
  editor_->ruleNumberField(key) = number;
  ForwardTargetChoice choice = editor_->form.choiceOf(key);
  if (choice.kind && fwdTargetTakesNumber(*choice.kind)) {
    choice.number = number;
    editor_->form.setChoice(key, choice);
  }
  emit changed();
}

void ForwardingEditorViewModel::discard() {
  if (!editor_ || saving_) return;
  editor_->resetForm();
  emit changed();
}

void ForwardingEditorViewModel::save() {
  if (!editor_ || saving_ || !editor_->selectedStatus()) return;
  // Problems stop the save before anything is sent and become visible through showErrors.
  if (!forwardingFormProblems(editor_->form, editor_->state().limits).isEmpty()) {
    editor_->showErrors = true;
    emit changed();
    return;
  }
  // Set before the coroutine starts, so a second save stops at the check above, and selectStatus
  // and discard do nothing until it is cleared.
  saving_ = true;
  emit changed();
  platform::detach(saveNow(), QStringLiteral("[forwarding] save"));
}

QCoro::Task<void> ForwardingEditorViewModel::saveNow() {
  const std::shared_ptr<bool> alive = alive_;
  // Status and form are copied before the first suspension, so typing during the request does not
  // alter what is being sent.
  const contacts::StatusDefinition status = *editor_->selectedStatus();
  const ForwardingEditorState form = editor_->form;
  std::exception_ptr error;
  try {
    QCoro::Task<contacts::StatusDefinition> saving = saveForwardingStatus(api(), status, form);
    co_await std::move(saving);
  } catch (...) {
    // The failure is only stored here, so that the alive check comes before any member or signal
    // is touched.
    error = std::current_exception();
  }
  if (!*alive) co_return;
  saving_ = false;
  if (error) {
    // HTTP 409 and 412 both say that the status on the server is not in the expected state, so
    // they get the conflict text; a 500, or 0 for no response, gets the general one.
    const int code = statusOf(error);
    emit notice(code == 409 || code == 412 ? QStringLiteral("app.fwd.save_conflict")
                                           : QStringLiteral("app.fwd.save_failed"));
    emit changed();
    co_return;
  }
  emit notice(QStringLiteral("app.fwd.saved"));
  // Read again so that the saved values become the ones edits are compared with; other screens
  // showing the status follow.
  platform::detach(container().readNotifier(contacts::myStatusProvider).reload(),
                   QStringLiteral("[forwarding] status"));
  // load raises the generation, so an older read still waiting cannot overwrite the saved values.
  // Unlike retry, this leaves loading_ as it is.
  QCoro::Task<void> reading = load();
  co_await std::move(reading);
}

QVariantList ForwardingEditorViewModel::statusChoices() const {
  // The blank first entry is the choice of no status; setOfficeStatus turns its "" into none.
  QVariantList out{QVariantMap{{QStringLiteral("id"), QString()}, {QStringLiteral("name"), QString()}}};
  out.append(statuses());
  return out;
}

QVariantList ForwardingEditorViewModel::schedules() const {
  QVariantList out{QVariantMap{{QStringLiteral("id"), QString()}, {QStringLiteral("name"), QString()}}};
  // Until a link has loaded, the blank entry is the only one offered.
  if (!link_) return out;
  for (const AvailableSchedule& s : link_->availableSchedules)
    out.append(QVariantMap{{QStringLiteral("id"), s.id}, {QStringLiteral("name"), s.name}});
  return out;
}

void ForwardingEditorViewModel::setOfficeEnabled(bool value) {
  if (!office_) return;
  office_->enabled = value;
  emit changed();
}

void ForwardingEditorViewModel::setSchedule(const QString& id) {
  if (!office_) return;
  office_->scheduleId = orNone(id);
  emit changed();
}

QString ForwardingEditorViewModel::officeStatus(const QString& officeState) const {
  // An unknown office state reads as "", the same as a state without a status.
  if (!office_ || !kOfficeStates.contains(officeState)) return {};
  // statusOf gives access to the slot itself, which setOfficeStatus assigns through; here it is
  // only read.
  return const_cast<OfficeHoursLinkEditor&>(*office_).statusOf(officeState).value_or(QString());
}

void ForwardingEditorViewModel::setOfficeStatus(const QString& officeState, const QString& statusId) {
  if (!office_ || !kOfficeStates.contains(officeState)) return;
  office_->statusOf(officeState) = orNone(statusId);
  emit changed();
}

void ForwardingEditorViewModel::saveOffice() {
  // removeOffice uses the same flag, so a save and a removal of the link cannot run at once.
  if (!office_ || officeSaving_) return;
  officeSaving_ = true;
  emit changed();
  platform::detach(saveOfficeNow(), QStringLiteral("[forwarding] office hours"));
}

QCoro::Task<void> ForwardingEditorViewModel::saveOfficeNow() {
  const std::shared_ptr<bool> alive = alive_;
  // The request body is built from the editor before the first suspension, so later edits do not
  // get into it.
  const status::OfficeHoursLink body = status::OfficeHoursLink::of(*office_);
  const std::shared_ptr<status::StatusScheduleRepository> links =
      container().read(status::statusScheduleRepositoryProvider);
  std::optional<OfficeStatusLink> saved;
  std::exception_ptr error;
  try {
    QCoro::Task<OfficeStatusLink> saving = links->save(body);
    saved = co_await std::move(saving);
  } catch (...) {
    error = std::current_exception();
  }
  if (!*alive) co_return;
  officeSaving_ = false;
  if (saved && editor_) {
    // The link returned by the server, not the one sent, becomes the new starting point.
    tookLink(std::move(*saved));
    emit notice(QStringLiteral("app.fwdsched.saved"));
  } else {
    emit notice(scheduleProblem(error));
  }
  emit changed();
}

void ForwardingEditorViewModel::removeOffice() {
  if (!officeLinked() || officeSaving_) return;
  officeSaving_ = true;
  emit changed();
  platform::detach(removeOfficeNow(), QStringLiteral("[forwarding] office hours removal"));
}

QCoro::Task<void> ForwardingEditorViewModel::removeOfficeNow() {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<status::StatusScheduleRepository> links =
      container().read(status::statusScheduleRepositoryProvider);
  std::optional<OfficeStatusLink> after;
  // Tells apart a removal that failed from one that worked but whose following read failed. If
  // remove() succeeds and load() throws, removed is true and after is empty, which leads to the
  // second branch below and still counts as a success.
  bool removed = false;
  std::exception_ptr error;
  try {
    QCoro::Task<void> removing = links->remove();
    co_await std::move(removing);
    removed = true;
    // The offered schedules come with the link, so read them again.
    QCoro::Task<OfficeStatusLink> reading = links->load();
    after = co_await std::move(reading);
  } catch (...) {
    error = std::current_exception();
  }
  if (!*alive) co_return;
  officeSaving_ = false;
  if (after && editor_) {
    tookLink(std::move(*after));
    emit notice(QStringLiteral("app.fwdsched.removed"));
  } else if (removed && link_ && editor_) {
    // Removed, but the read after it failed: nothing is linked any more.
    OfficeStatusLink unlinked = *link_;
    // Only the schedule is cleared; the rest of the last known link, such as the schedules on
    // offer, stays usable without a new read.
    unlinked.schedule.reset();
    tookLink(std::move(unlinked));
    emit notice(QStringLiteral("app.fwdsched.removed"));
  } else {
    // Getting here with an error from remove() leaves link_ and the office editor untouched, so
    // the user's edits survive.
    emit notice(scheduleProblem(error));
  }
  emit changed();
}

// The link in force changed: the editor starts again from it, and the status it may put in force
// is read again.
void ForwardingEditorViewModel::tookLink(OfficeStatusLink link) {
  link_ = std::move(link);
  // Replacing the editor drops unsaved office edits. It reads link_, as the parameter has been
  // moved from, and needs editor_ to be set, which both callers check.
  office_.emplace(*link_, editor_->state().statuses);
  officeStart_ = office_;
  // Only the lists are announced here; the callers emit changed after their notice.
  emit listsChanged();
  // The separate schedule provider is invalidated so that its readers do not stay with the old
  // link.
  container().invalidate(status::statusScheduleProvider);
  platform::detach(container().readNotifier(contacts::myStatusProvider).reload(),
                   QStringLiteral("[forwarding] status after office hours"));
}

}  // namespace tarn::recents
