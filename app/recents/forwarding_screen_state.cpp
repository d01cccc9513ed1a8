/*
 * Holds the state of the forwarding page: it loads the user's status, and the office-hours link
 * when asked, into one editor and runs the calls that change it. Its changed() signal first
 * refills the lists and then redraws the four parts. start() loads once, and a successful save or
 * makeCurrent() loads again. saving_ lets one such call run at a time, while generation_ settles
 * overlapping loads. Every coroutine keeps its own hold on the alive_ flag and checks it after a
 * wait before it touches the page.
 */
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

namespace tarn::recents {

ForwardingEditorScreenState::ForwardingEditorScreenState(QObject* parent)
    : ViewModel(parent),
      statuses_(forwardChoiceModel()),
      form_(new ForwardingStatusForm(*this)),
      presets_(new ForwardingPresets(*this)),
      temporary_(new ForwardingTemporary(*this)),
      office_(new ForwardingOfficeLink(*this)) {
  // Connected first, so the lists are in before any view hears of the change.
  connect(this, &ForwardingEditorScreenState::changed, this, &ForwardingEditorScreenState::showLists);
  // Lets new lists go in without redrawing the parts.
  connect(this, &ForwardingEditorScreenState::listsChanged, this, &ForwardingEditorScreenState::showLists);
  connect(this, &ForwardingEditorScreenState::changed, form_, &ForwardingStatusForm::redraw);
  // A part that edits emits the page's changed(), and this connection turns it into the part's own
  // signal, which its QML properties listen to.
  connect(this, &ForwardingEditorScreenState::changed, presets_, &ForwardingPresets::redraw);
  connect(this, &ForwardingEditorScreenState::changed, temporary_, &ForwardingTemporary::redraw);
  connect(this, &ForwardingEditorScreenState::changed, office_, &ForwardingOfficeLink::redraw);
  // There is no editor yet, so the status list starts empty and the office lists hold only their
  // entry for none.
  showLists();
}

// Runs on each changed(), even for one typed character. The statuses here have no entry for none;
// the office part adds its own.
void ForwardingEditorScreenState::showLists() {
  QList<ForwardChoice> statuses;
  if (editor_)
    for (const contacts::StatusDefinition& s : editor_->state().statuses) statuses.append({s.id, s.name});
  statuses_->setItems(statuses);
  office_->showLists(statuses);
  form_->showRules();
}

// The flag itself lives on in the coroutines that share it, so they can still read it after the
// page is gone.
ForwardingEditorScreenState::~ForwardingEditorScreenState() { *alive_ = false; }

std::shared_ptr<core::ApiClient> ForwardingEditorScreenState::api() const {
  return const_cast<ForwardingEditorScreenState*>(this)->container().read(core::apiClientProvider);
}

void ForwardingEditorScreenState::start() {
  if (started_) return;
  started_ = true;
  // Such an account gets the sign-in notice in place of a load, and retry() does nothing for it
  // either.
  if (auth::isProvisionedOnly(container().read(auth::authStateProvider))) {
    signInNeeded_ = true;
    loading_ = false;
    emit changed();
    return;
  }
  platform::detach(load(), QStringLiteral("[forwarding] load"));
}

// Only sets the flag, which load() reads as it begins: set it before start() for the link to be in
// the first load.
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
  // A load still under way is not stopped; its result is dropped by the generation check.
  platform::detach(load(), QStringLiteral("[forwarding] load"));
}

QCoro::Task<void> ForwardingEditorScreenState::load() {
  const std::shared_ptr<bool> alive = alive_;
  // Each load takes the next number. If load 1 is still waiting when load 2 starts, generation_ is
  // 2 and load 1 leaves without changing anything, however late it ends.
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
        // The page may have gone during the first read; the second request is then spared.
        if (links && *alive) {
          QCoro::Task<OfficeStatusLink> linking = links->load();
          link = co_await std::move(linking);
        }
      },
      "recents", "the status was not read");
  co_await std::move(reading);
  if (!*alive || generation != generation_) co_return;
  loading_ = false;
  // With the link asked for, both reads must succeed: a status without its link counts as a
  // failure and the editor keeps what it had.
  failed_ = !state || (withLink && !link);
  if (!failed_) {
    took(std::move(*state));
    // The page's editor has to take the state first, because the office part gets its statuses
    // from there.
    if (link) office_->took(std::move(*link), editor_->state().statuses);
  }
  emit listsChanged();
  emit changed();
}

// The same view key keeps the editor object and hands it the new state. Another key builds a new
// editor, and whatever the old one held, its notice included, is gone.
void ForwardingEditorScreenState::took(contacts::StatusState state) {
  const QString key = ForwardingProfileEditor::viewKey(state);
  if (editor_ && key == viewKey_) {
    editor_->updateState(std::move(state));
    return;
  }
  viewKey_ = key;
  editor_.emplace(std::move(state));
}

void ForwardingEditorScreenState::selectStatus(const QString& id) {
  if (!editor_ || saving_) return;
  editor_->select(id);
  emit changed();
}

template <typename R>
void ForwardingEditorScreenState::runCall(StatusCall<R> call, const QString& what) {
  if (!editor_ || saving_) return;
  // Set before the coroutine starts, so a second call stops at the check above.
  saving_ = true;
  editor_->message.reset();
  emit changed();
  platform::detach(runSaveNow(std::move(call)), what);
}

void ForwardingEditorScreenState::runStatusAction(StatusCall<contacts::StatusState> action) {
  runCall(std::move(action), QStringLiteral("[forwarding] status action"));
}

void ForwardingEditorScreenState::saveStatus(StatusCall<contacts::StatusDefinition> save) {
  runCall(std::move(save), QStringLiteral("[forwarding] save"));
}

template <typename R>
QCoro::Task<void> ForwardingEditorScreenState::runSaveNow(StatusCall<R> call) {
  const std::shared_ptr<bool> alive = alive_;
  // outcomeOf turns a throw into a value, so saving_ is cleared after a failure too.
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
  // No changed() is emitted here: the one at the end of load() shows the notice together with the
  // fresh state.
  QCoro::Task<void> reading = load();
  co_await std::move(reading);
}

// Other screens showing the status and every forwarding preview follow the change.
void ForwardingEditorScreenState::savedSomething() {
  // Detached, so the page's own reload does not wait for it.
  platform::detach(container().readNotifier(contacts::myStatusProvider).reload(),
                   QStringLiteral("[forwarding] status"));
  call::invalidateForwardingPreviews(container());
}

QString ForwardingEditorScreenState::messageTone() const {
  // Only the key for saved gives success; every other message, an empty one included, gives
  // danger.
  return message() == u"app.panels.saved" ? QStringLiteral("success") : QStringLiteral("danger");
}

void ForwardingEditorScreenState::makeCurrent() {
  if (!editor_ || saving_ || !editor_->selectedStatus()) return;
  // Copied before the wait, so choosing another status meanwhile does not alter which one is made
  // current.
  const QString id = editor_->selectedStatusId();
  saving_ = true;
  emit changed();
  // The lambda captures nothing and takes all it needs as parameters: those are kept in the
  // coroutine's frame, while captures would vanish with the temporary lambda at the first wait.
  platform::detach(
      [](ForwardingEditorScreenState* self, std::shared_ptr<bool> alive, QString id) -> QCoro::Task<void> {
        QCoro::Task<bool> setting = platform::stepOrNote([&] { return contacts::setStatusId(self->api(), id); },
                                                         "recents", "the status was not made current");
        const bool ok = co_await std::move(setting);
        if (!*alive) co_return;
        // Cleared before either outcome is handled, so the page can save again after a failure.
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

}  // namespace tarn::recents
