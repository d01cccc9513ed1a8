#include "app/recents/forwarding_screen_state.h"
#include "app/platform/async/handled_failure.h"

#include "app/call/public/forwarding_previews.h"
#include "app/contacts/public/status_schedule.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QLocale>
#include <QtCore/QVariantMap>

namespace tarn::recents {

namespace {

std::optional<QString> orNone(const QString& id) { return id.isEmpty() ? std::nullopt : std::optional<QString>(id); }

}  // namespace

namespace {

std::unique_ptr<platform::KeyedListModel<ForwardRule>> ruleModel() {
  return std::make_unique<platform::KeyedListModel<ForwardRule>>(
      [](const ForwardRule& r) { return r.key; },
      std::vector<platform::ListRole<ForwardRule>>{
          platform::listRole("ruleKey", &ForwardRule::key), platform::listRole("caller", &ForwardRule::caller),
          platform::listRole("condition", &ForwardRule::condition), platform::listRole("kind", &ForwardRule::kind),
          platform::listRole("takesNumber", &ForwardRule::takesNumber),
          platform::listRole("number", &ForwardRule::number), platform::listRole("error", &ForwardRule::error)});
}

std::unique_ptr<platform::KeyedListModel<ForwardChoice>> choiceModel() {
  return std::make_unique<platform::KeyedListModel<ForwardChoice>>(
      [](const ForwardChoice& c) { return c.id; },
      std::vector<platform::ListRole<ForwardChoice>>{platform::listRole("choiceId", &ForwardChoice::id),
                                                     platform::listRole("choiceName", &ForwardChoice::name)});
}

}  // namespace

ForwardingEditorScreenState::ForwardingEditorScreenState(QObject* parent)
    : ViewModel(parent),
      statuses_(choiceModel()),
      statusChoices_(choiceModel()),
      schedules_(choiceModel()),
      internalRules_(ruleModel()),
      externalRules_(ruleModel()) {
  // Connected first, so the lists are in before any view hears of the change.
  connect(this, &ForwardingEditorScreenState::changed, this, &ForwardingEditorScreenState::showLists);
  connect(this, &ForwardingEditorScreenState::listsChanged, this, &ForwardingEditorScreenState::showLists);
  showLists();
}

void ForwardingEditorScreenState::showLists() {
  QList<ForwardChoice> statuses;
  if (editor_)
    for (const contacts::StatusDefinition& s : editor_->state().statuses) statuses.append({s.id, s.name});
  QList<ForwardChoice> schedules{{}};
  if (link_)
    for (const AvailableSchedule& s : link_->availableSchedules) schedules.append({s.id, s.name});
  statuses_->setItems(statuses);
  statusChoices_->setItems(QList<ForwardChoice>{{}} + statuses);
  schedules_->setItems(schedules);
  QList<ForwardRule> internal, external;
  for (ForwardRule& r : ruleItems()) (r.caller == u"internal" ? internal : external).append(std::move(r));
  internalRules_->setItems(internal);
  externalRules_->setItems(external);
}

ForwardingEditorScreenState::~ForwardingEditorScreenState() { *alive_ = false; }

std::shared_ptr<core::ApiClient> ForwardingEditorScreenState::api() const {
  return const_cast<ForwardingEditorScreenState*>(this)->container().read(core::apiClientProvider);
}

void ForwardingEditorScreenState::start() {
  if (started_) return;
  started_ = true;
  if (auth::isProvisionedOnly(container().read(auth::authStateProvider))) {
    signInNeeded_ = true;
    loading_ = false;
    emit changed();
    return;
  }
  platform::detach(load(), QStringLiteral("[forwarding] load"));
}

void ForwardingEditorScreenState::setWithOfficeLink(bool on) {
  if (on == withOfficeLink_) return;
  withOfficeLink_ = on;
  emit changed();
}

void ForwardingEditorScreenState::retry() {
  if (signInNeeded_) return;
  loading_ = true;
  failed_ = false;
  emit changed();
  platform::detach(load(), QStringLiteral("[forwarding] load"));
}

QCoro::Task<void> ForwardingEditorScreenState::load() {
  const std::shared_ptr<bool> alive = alive_;
  const int generation = ++generation_;
  std::optional<contacts::StatusState> state;
  std::optional<OfficeStatusLink> link;
  // Everything of this object is read before the first wait: the page may be gone after it.
  const bool withLink = withOfficeLink_;
  QCoro::Task<bool> reading = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        const std::shared_ptr<core::ApiClient> client = api();
        const std::shared_ptr<status::StatusScheduleRepository> links =
            withLink ? container().read(status::statusScheduleRepositoryProvider) : nullptr;
        QCoro::Task<contacts::StatusState> loading = contacts::loadMyStatus(client);
        state = co_await std::move(loading);
        if (links && *alive) {
          QCoro::Task<OfficeStatusLink> linking = links->load();
          link = co_await std::move(linking);
        }
      },
      "recents", "the status was not read");
  co_await std::move(reading);
  if (!*alive || generation != generation_) co_return;
  loading_ = false;
  failed_ = !state || (withLink && !link);
  if (!failed_) {
    took(std::move(*state));
    if (link) {
      link_ = std::move(link);
      office_.emplace(*link_, editor_->state().statuses);
      officeStart_ = office_;
    }
  }
  emit listsChanged();
  emit changed();
}

void ForwardingEditorScreenState::took(contacts::StatusState state) {
  const QString key = ForwardingProfileEditor::viewKey(state);
  if (editor_ && key == viewKey_) {
    editor_->updateState(std::move(state));
    return;
  }
  viewKey_ = key;
  editor_.emplace(std::move(state));
}

QString ForwardingEditorScreenState::shownProblem(const QString& field) const {
  if (!editor_ || !editor_->showErrors) return {};
  return forwardingFormProblems(editor_->form, editor_->state().limits).value(field);
}

QList<ForwardRule> ForwardingEditorScreenState::ruleItems() const {
  QList<ForwardRule> out;
  if (!editor_) return out;
  auto& editor = const_cast<ForwardingProfileEditor&>(*editor_);
  for (const QString& key : forwardRuleKeys()) {
    const ForwardTargetChoice choice = editor.form.choiceOf(key);
    const qsizetype dot = key.indexOf(u'.');
    out.append({key, key.left(dot), key.mid(dot + 1), choice.kind ? fwdTargetWire(*choice.kind) : QString(),
                choice.kind && fwdTargetTakesNumber(*choice.kind), editor.ruleNumberField(key), shownProblem(key)});
  }
  return out;
}

QStringList ForwardingEditorScreenState::targetKinds() const {
  QStringList out{QString()};
  for (FwdTarget t : fwdTargets()) out.append(fwdTargetWire(t));
  return out;
}

void ForwardingEditorScreenState::selectStatus(const QString& id) {
  if (!editor_ || saving_) return;
  editor_->select(id);
  emit changed();
}

void ForwardingEditorScreenState::setText(const QString& field, const QString& value) {
  if (!editor_) return;
  if (field == u"name") {
    editor_->nameField = value;
    editor_->form.name = value;
  } else if (field == u"ringTimeout") {
    editor_->ringTimeoutField = value;
    editor_->form.ringTimeoutText = value;
  } else if (field == u"mobileDelay") {
    editor_->mobileDelayField = value;
    editor_->form.mobileDelayText = value;
  } else if (field == u"mobileNumber") {
    editor_->mobileNumberField = value;
    mobileInvalid_ = false;
  } else {
    return;
  }
  emit changed();
}

void ForwardingEditorScreenState::setFlag(const QString& field, bool value) {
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

void ForwardingEditorScreenState::setGreeting(const QString& wire) {
  if (!editor_ || saving_ || !greetings().contains(wire)) return;
  editor_->form.voicemailGreeting = wire.isEmpty() ? std::nullopt : std::optional<QString>(wire);
  emit changed();
}

void ForwardingEditorScreenState::setRuleKind(const QString& key, const QString& kind) {
  if (!editor_ || !forwardRuleKeys().contains(key)) return;
  const std::optional<FwdTarget> target = fwdTargetOfWire(kind);
  if (!target && !kind.isEmpty()) return;
  const QString number = target && fwdTargetTakesNumber(*target) ? editor_->ruleNumberField(key) : QString();
  editor_->form.setChoice(key, ForwardTargetChoice{target, number});
  emit changed();
}

void ForwardingEditorScreenState::setRuleNumber(const QString& key, const QString& number) {
  if (!editor_ || !forwardRuleKeys().contains(key)) return;
  editor_->ruleNumberField(key) = number;
  ForwardTargetChoice choice = editor_->form.choiceOf(key);
  if (choice.kind && fwdTargetTakesNumber(*choice.kind)) {
    choice.number = number;
    editor_->form.setChoice(key, choice);
  }
  emit changed();
}

void ForwardingEditorScreenState::discard() {
  if (!editor_ || saving_) return;
  editor_->resetForm();
  emit changed();
}

void ForwardingEditorScreenState::save() {
  if (!editor_ || saving_ || !editor_->selectedStatus()) return;
  if (!forwardingFormProblems(editor_->form, editor_->state().limits).isEmpty()) {
    editor_->showErrors = true;
    emit changed();
    return;
  }
  saving_ = true;
  editor_->message.reset();
  emit changed();
  platform::detach(saveNow(), QStringLiteral("[forwarding] save"));
}

template <typename R>
QCoro::Task<void> ForwardingEditorScreenState::runSaveNow(
    std::function<QCoro::Task<R>(std::shared_ptr<core::ApiClient>)> call) {
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<platform::Outcome<R>> running = platform::outcomeOf([&] { return call(api()); });
  const platform::Outcome<R> ran = co_await std::move(running);
  const std::exception_ptr& error = ran.failure();
  if (!*alive || !editor_) co_return;
  saving_ = false;
  if (error) {
    // The edits stay as typed, so that a conflict can be resolved by saving again after a look.
    const auto* e = platform::errorAs<contacts::StatusError>(error);
    editor_->message = statusErrorTextKey(e ? e->kind : contacts::StatusErrorKind::network);
    emit changed();
    co_return;
  }
  editor_->message = QStringLiteral("app.panels.saved");
  savedSomething();
  QCoro::Task<void> reading = load();
  co_await std::move(reading);
}

QCoro::Task<void> ForwardingEditorScreenState::saveNow() {
  const contacts::StatusDefinition status = *editor_->selectedStatus();
  const ForwardingEditorState form = editor_->form;
  return runSaveNow<contacts::StatusDefinition>([status, form](std::shared_ptr<core::ApiClient> api) {
    return saveForwardingStatus(std::move(api), status, form);
  });
}

// Other screens showing the status and every forwarding preview follow the change.
void ForwardingEditorScreenState::savedSomething() {
  platform::detach(container().readNotifier(contacts::myStatusProvider).reload(),
                   QStringLiteral("[forwarding] status"));
  call::invalidateForwardingPreviews(container());
}

QString ForwardingEditorScreenState::messageTone() const {
  return message() == u"app.panels.saved" ? QStringLiteral("success") : QStringLiteral("danger");
}

bool ForwardingEditorScreenState::offers(FwdTarget kind) const {
  return editor_ && offeredTargetKinds(editor_->state().limits, editor_->form).contains(kind);
}

QString ForwardingEditorScreenState::temporaryStatusName() const {
  if (!temporaryActive()) return {};
  for (const contacts::StatusDefinition& s : editor_->state().statuses)
    if (s.id == editor_->state().temporary->statusId) return s.name;
  return {};
}

QString ForwardingEditorScreenState::temporaryUntil() const {
  if (!temporaryActive()) return {};
  // The server writes UTC; the user reads their own clock.
  return QLocale().toString(editor_->state().temporary->until.toLocalTime().time(), QLocale::ShortFormat);
}

QString ForwardingEditorScreenState::tempStatusId() const {
  if (!editor_ || editor_->state().statuses.isEmpty()) return {};
  for (const contacts::StatusDefinition& s : editor_->state().statuses)
    if (s.id == tempStatusId_) return tempStatusId_;
  return editor_->state().statuses.first().id;
}

QVariantList ForwardingEditorScreenState::tempDurations() const {
  QVariantList out;
  for (int minutes : kTemporaryMinutes)
    out.append(QVariantMap{{QStringLiteral("minutes"), minutes},
                           {QStringLiteral("hours"), minutes % 60 == 0 ? minutes / 60 : 0}});
  return out;
}

void ForwardingEditorScreenState::setTempStatus(const QString& id) {
  if (saving_) return;
  tempStatusId_ = id;
  emit changed();
}

void ForwardingEditorScreenState::setTempMinutes(int minutes) {
  if (saving_ || !kTemporaryMinutes.contains(minutes)) return;
  tempMinutes_ = minutes;
  emit changed();
}

void ForwardingEditorScreenState::startTemporary() {
  const QString id = tempStatusId();
  if (id.isEmpty()) return;
  const qint64 secs = qint64(tempMinutes_) * 60;
  runStatusAction([id, secs](std::shared_ptr<core::ApiClient> a) { return contacts::setTemporaryStatus(a, id, secs); });
}

void ForwardingEditorScreenState::endTemporary() {
  runStatusAction([](std::shared_ptr<core::ApiClient> a) {
    return contacts::patchMyStatus(a, QJsonObject{{QStringLiteral("temporary"), QJsonValue::Null}});
  });
}

void ForwardingEditorScreenState::saveMobileNumber() {
  if (!editor_ || saving_) return;
  const QString typed = editor_->mobileNumberField.trimmed();
  if (!typed.isEmpty() && !recents::isExternalNumber(typed)) {
    mobileInvalid_ = true;
    emit changed();
    return;
  }
  mobileInvalid_ = false;
  const QJsonValue number = typed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(stripDialChars(typed));
  runStatusAction([number](std::shared_ptr<core::ApiClient> a) {
    return contacts::patchMyStatus(a, QJsonObject{{QStringLiteral("mobile_number"), number}});
  });
}

void ForwardingEditorScreenState::makeCurrent() {
  if (!editor_ || saving_ || !editor_->selectedStatus()) return;
  const QString id = editor_->selectedStatusId();
  saving_ = true;
  emit changed();
  platform::detach(
      [](ForwardingEditorScreenState* self, std::shared_ptr<bool> alive, QString id) -> QCoro::Task<void> {
        QCoro::Task<bool> setting = platform::stepOrNote([&] { return contacts::setStatusId(self->api(), id); },
                                                         "recents", "the status was not made current");
        const bool ok = co_await std::move(setting);
        if (!*alive) co_return;
        self->saving_ = false;
        if (!ok) {
          if (self->editor_) self->editor_->message = QStringLiteral("app.panels.load_failed");
          emit self->changed();
          co_return;
        }
        self->savedSomething();
        QCoro::Task<void> reading = self->load();
        co_await std::move(reading);
      }(this, alive_, id),
      QStringLiteral("[forwarding] make current"));
}

void ForwardingEditorScreenState::runStatusAction(
    std::function<QCoro::Task<contacts::StatusState>(std::shared_ptr<core::ApiClient>)> action) {
  if (!editor_ || saving_) return;
  saving_ = true;
  editor_->message.reset();
  emit changed();
  platform::detach(runSaveNow(std::move(action)), QStringLiteral("[forwarding] status action"));
}

void ForwardingEditorScreenState::applyPresetAndSave(ForwardingEditorState form) {
  if (!editor_ || saving_) return;
  editor_->form = std::move(form);
  editor_->nameField = editor_->form.name;
  editor_->ringTimeoutField = editor_->form.ringTimeoutText;
  editor_->mobileDelayField = editor_->form.mobileDelayText;
  emit changed();
  save();
}

void ForwardingEditorScreenState::togglePresetMobile() {
  if (!editor_ || saving_) return;
  if (!editor_->form.alsoRingMobile && mobileOnFile().isEmpty()) {
    editor_->message = QStringLiteral("app.fwd.preset_needs_mobile");
    emit changed();
    return;
  }
  ForwardingEditorState form = editor_->form;
  form.alsoRingMobile = !form.alsoRingMobile;
  applyPresetAndSave(std::move(form));
}

void ForwardingEditorScreenState::togglePresetVoicemail() {
  if (!editor_ || saving_) return;
  const bool on = !voicemailPresetOn(editor_->form);
  for (const char* key : {"internal.no_answer", "external.no_answer"})
    editor_->ruleNumberField(QLatin1String(key)).clear();
  applyPresetAndSave(applyVoicemailPreset(editor_->form, on));
}

void ForwardingEditorScreenState::togglePresetForward() {
  if (!editor_ || saving_) return;
  if (forwardPresetOn(editor_->form)) {
    forwardTo(QString());
    return;
  }
  emit askForwardNumber();
}

void ForwardingEditorScreenState::forwardTo(const QString& typed) {
  if (!editor_ || saving_) return;
  const QString number = stripDialChars(typed);
  if (!number.isEmpty() && !recents::isExternalNumber(number)) return;
  for (const char* key : {"internal.always", "external.always"}) editor_->ruleNumberField(QLatin1String(key)) = number;
  applyPresetAndSave(applyForwardPreset(editor_->form, number));
}

void ForwardingEditorScreenState::setOfficeEnabled(bool value) {
  if (!office_) return;
  office_->enabled = value;
  emit changed();
}

void ForwardingEditorScreenState::setSchedule(const QString& id) {
  if (!office_) return;
  office_->scheduleId = orNone(id);
  emit changed();
}

QString ForwardingEditorScreenState::officeStatus(const QString& officeState) const {
  if (!office_ || !kOfficeStates.contains(officeState)) return {};
  return const_cast<OfficeHoursLinkEditor&>(*office_).statusOf(officeState).value_or(QString());
}

void ForwardingEditorScreenState::setOfficeStatus(const QString& officeState, const QString& statusId) {
  if (!office_ || !kOfficeStates.contains(officeState)) return;
  office_->statusOf(officeState) = orNone(statusId);
  emit changed();
}

void ForwardingEditorScreenState::saveOffice() {
  if (!office_ || officeSaving_) return;
  // A link that switches to no status at all is refused here; the switch being off changes nothing.
  if (!office_->openStatusId && !office_->closedStatusId && !office_->breakStatusId && !office_->holidayStatusId) {
    officeMessage_ = QStringLiteral("app.fwdsched.need_one");
    officeMessageOk_ = false;
    emit changed();
    return;
  }
  officeSaving_ = true;
  officeMessage_.clear();
  emit changed();
  platform::detach(saveOfficeNow(), QStringLiteral("[forwarding] office hours"));
}

// The notice once a call on the link ended: saved, or the failure's text; the choices stay.
void ForwardingEditorScreenState::officeDone(std::exception_ptr error) {
  officeSaving_ = false;
  officeMessageOk_ = !error;
  if (!error) {
    officeMessage_ = QStringLiteral("app.panels.saved");
  } else {
    const auto* e = platform::errorAs<contacts::StatusError>(error);
    officeMessage_ = statusErrorTextKey(e ? e->kind : contacts::StatusErrorKind::network);
  }
  emit changed();
}

QCoro::Task<void> ForwardingEditorScreenState::saveOfficeNow() {
  const std::shared_ptr<bool> alive = alive_;
  const status::OfficeHoursLink body = status::OfficeHoursLink::of(*office_);
  const std::shared_ptr<status::StatusScheduleRepository> links =
      container().read(status::statusScheduleRepositoryProvider);
  QCoro::Task<platform::Outcome<OfficeStatusLink>> saving = platform::outcomeOf([&] { return links->save(body); });
  platform::Outcome<OfficeStatusLink> saved = co_await std::move(saving);
  if (!*alive) co_return;
  if (saved && editor_) tookLink(std::move(saved).value());
  officeDone(saved.failure());
}

void ForwardingEditorScreenState::removeOffice() {
  if (!officeLinked() || officeSaving_) return;
  officeSaving_ = true;
  officeMessage_.clear();
  emit changed();
  platform::detach(removeOfficeNow(), QStringLiteral("[forwarding] office hours removal"));
}

QCoro::Task<void> ForwardingEditorScreenState::removeOfficeNow() {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<status::StatusScheduleRepository> links =
      container().read(status::statusScheduleRepositoryProvider);
  QCoro::Task<platform::Outcome<void>> removing = platform::outcomeOf([&] { return links->remove(); });
  const platform::Outcome<void> removed = co_await std::move(removing);
  const std::exception_ptr& error = removed.failure();
  if (!*alive) co_return;
  if (!error && link_ && editor_) {
    // Nothing is linked any more. The offered schedules come with the link, so it is read again;
    // when that read fails the choices start afresh all the same.
    OfficeStatusLink next = *link_;
    next.schedule.reset();
    QCoro::Task<OfficeStatusLink> reading = platform::valueOr([&] { return links->load(); }, next, "forwarding",
                                                              "the office-hours link was not read again");
    next = co_await std::move(reading);
    if (!*alive || !editor_) co_return;
    tookLink(std::move(next));
  }
  officeDone(error);
}

// The link in force changed: the editor starts again from it, and the status it may put in force
// is read again.
void ForwardingEditorScreenState::tookLink(OfficeStatusLink link) {
  link_ = std::move(link);
  office_.emplace(*link_, editor_->state().statuses);
  officeStart_ = office_;
  emit listsChanged();
  container().invalidate(status::statusScheduleProvider);
  platform::detach(container().readNotifier(contacts::myStatusProvider).reload(),
                   QStringLiteral("[forwarding] status after office hours"));
}

}  // namespace tarn::recents
