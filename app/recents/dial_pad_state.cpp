/*
 * Backs the dial pad: keys, edits and pastes go into the shared dialer entry, and the texts QML
 * shows are derived from that entry at each read. start() fetches the entry; until then the entry
 * reads as empty and the input methods return early. Dialling, the line refresh and the check for
 * calls elsewhere run as detached coroutines, which look at alive_ or a QPointer before they touch
 * the pad again. The pad's getters are re-read on changed, which the entry, the call placer and
 * the links part also trigger.
 */
#include "dial_pad_state.h"
#include "app/recents/dial_pad_links.h"

#include "app/call/phone/phone_controller.h"
#include "app/call/public/call_features_service.h"
#include "app/call/public/call_handover.h"
#include "app/call/public/line_refresh_texts.h"
#include "app/call/public/stored_sip_device.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/dial_text.h"
#include "app/core/history/recents_providers.h"
#include "app/core/numbers/number_format.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/screens/clipboard_check.h"
#include "app/registry/line_refresh.h"
#include "app/registry/shell_services.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::recents {

namespace {
// Turns a caret in the grouped display into an index in the entry, which has no blanks: in "12 34"
// position 3 gives 2 and position 4 gives 3. The clamp lets a position outside the text count as
// its start or end.
int nonBlanksBefore(const QString& text, int position) {
  int n = 0;
  for (int i = 0; i < std::clamp<int>(position, 0, text.size()); ++i)
    if (text[i] != u' ') ++n;
  return n;
}
// Holds the entry by shared_ptr, so dialling can finish after the pad is gone; the QPointer is
// null by then and the signal is skipped.
QCoro::Task<void> dialFromPad(std::shared_ptr<DialerInput> input, bool video, QPointer<DialPadState> pad) {
  QCoro::Task<bool> dialling = platform::stepOrNote([&] { return input->call(video); }, "recents",
                                                    "the dial from the pad failed; the pad shows the dialler's state");
  // The entry keeps the error (dialError) for the pad to show.
  if (!co_await std::move(dialling) && pad) emit pad->changed();
}
QCoro::Task<void> loadColleagues(platform::ProviderContainer& c, QPointer<DialPadState> pad);
}  // namespace

DialPadState::DialPadState(QObject* parent) : ViewModel(parent), links_(new DialPadLinks(*this)) {
  connect(links_, &DialPadLinks::changed, this, &DialPadState::changed);
}

// Suspended coroutines hold their own copy of the alive_ pointer, so they can still read the flag
// after the members are destroyed.
DialPadState::~DialPadState() {
  *alive_ = false;
  pullTimer_.cancel();
}

DialerInput* DialPadState::input() const { return input_.get(); }

void DialPadState::start() {
  // A second start must not add watches, connections and another timer.
  if (input_) return;
  input_ = container().read(dialerInputProvider);
  // The pad follows the engine's readiness as the placer changes.
  watch(callPlacerProvider, [this](const std::shared_ptr<CallPlacer>&) { emit changed(); });
  connect(input_.get(), &DialerInput::changed, this, &DialPadState::changed);
  // Asked now and on each return to the front; a copy inside the app asks at once.
  clipboard_ = new platform::ClipboardTextCheck(*this, platform::ClipboardTextCheck::systemQuestion());
  connect(clipboard_, &platform::ClipboardTextCheck::changed, this, &DialPadState::clipboardChanged);
  if (const QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, clipboard_, &platform::ClipboardTextCheck::recheck);
  emit changed();
  platform::detach(loadColleagues(container(), this), QStringLiteral("[recents] dial pad colleagues"));
  // A call of the user's on another device offers the pull button while the pad is shown; the
  // pull code is read ahead so that the button dials the server's code ("*85" until then).
  watch(callPullCodeProvider, [](const platform::AsyncValue<QString>&) {});
  pullTimer_ = container().read(core::timersProvider)->periodic(kPullRefreshEvery, [this] {
    platform::detach(refreshPullable(), QStringLiteral("[recents] calls elsewhere"));
  });
  // Asks once now instead of leaving the first answer to the timer; readingCalls_ drops a round
  // that would overlap.
  platform::detach(refreshPullable(), QStringLiteral("[recents] calls elsewhere"));
  // Dial links from outside wait in the shell's queue until a pad takes them.
  if (shell::ShellServices* app = shell::shellServices()) {
    // Comes after input_ is set, because take() does nothing without an entry. The callback serves
    // links that arrive later, the direct call those already queued.
    app->onPendingDials(this, [this] { links_->take(); });
    links_->take();
  }
}

// Needs the whole number to be equal; if two colleagues share it, the first in the list gives the
// name.
QString DialPadState::knownName() const {
  const QString typed = entry();
  if (typed.isEmpty()) return {};
  for (const DialColleague& c : colleagues_)
    if (c.number == typed) return c.name;
  return {};
}

// A named exact match suppresses the suggestion, so knownName and matchName are never both filled.
// matchNumber keeps the same guard so that name and number belong together.
QString DialPadState::matchName() const {
  if (!knownName().isEmpty()) return {};
  const std::optional<DialColleague> m = findDialMatch(colleagues_, entry());
  return m ? m->name : QString();
}

QString DialPadState::matchNumber() const {
  if (!knownName().isEmpty()) return {};
  const std::optional<DialColleague> m = findDialMatch(colleagues_, entry());
  return m ? m->number : QString();
}

void DialPadState::useMatch() {
  const QString number = matchNumber();
  if (input_ && !number.isEmpty()) input_->set(number);
}

QString DialPadState::entry() const { return input_ ? input_->text() : QString(); }
QString DialPadState::display() const { return formatDialString(entry()); }
QString DialPadState::lastDialed() const { return input_ ? input_->lastDialed() : QString(); }
bool DialPadState::busy() const { return input_ && input_->busy(); }
bool DialPadState::pendingFailed() const { return input_ && input_->pending() && input_->pending()->failed; }
QString DialPadState::dialError() const { return input_ ? input_->dialError() : QString(); }

// Reading the placer can throw, and QML evaluates this as a property, so a failure is noted and
// counts as not ready. call() and pull() ask here before they dial.
bool DialPadState::ready() const {
  try {
    return const_cast<DialPadState*>(this)->container().read(callPlacerProvider)->ready();
  } catch (const std::exception&) {
    platform::noteHandledFailure("recents", "the dial pad counts as not ready");
    return false;
  }
}

// Counts the characters of the entry without display blanks: 11 give size 34, 12 give 28 and 15
// give 24.
int DialPadState::fontSize() const {
  const qsizetype n = entry().size();
  return n >= 15 ? 24 : n >= 12 ? 28 : 34;
}

void DialPadState::refreshLine() {
  if (refreshingLine_) return;
  // Set before the coroutine starts and cleared in runLineRefresh once the answer is in, so pulls
  // in between are ignored.
  refreshingLine_ = true;
  platform::detach(runLineRefresh(), QStringLiteral("[recents] line refresh"));
}

QCoro::Task<void> DialPadState::runLineRefresh() {
  const std::shared_ptr<bool> alive = alive_;
  call::PhoneController& phone = container().readNotifier(call::phoneControllerProvider);
  // Stands in for the result when the refresh throws, so the user still gets an outcome text, that
  // of a server failure.
  call::RegistrationStatus failed;
  failed.state = call::RegistrationState::failed;
  failed.error = call::RegistrationError::server;
  QCoro::Task<call::RegistrationStatus> refreshing = platform::valueOr(
      [&] { return phone.lineWatch().refreshRegistration(); }, failed, "recents", "line refresh failed");
  const call::RegistrationStatus status = co_await std::move(refreshing);
  if (!*alive) co_return;
  // Cleared before the hooks and the signal run, so a handler of either may ask for a new refresh.
  refreshingLine_ = false;
  shell::runLineRefreshedHooks(container());
  // Without a shell the text key itself is shown.
  const call::TextLookup texts = [](const QString& key, const QVariantMap& args) {
    const shell::ShellServices* app = shell::shellServices();
    return app ? app->text(key, 0, args) : key;
  };
  emit lineRefreshed(call::refreshResultText(texts, phone.state(), status));
}

void DialPadState::press(const QString& key) {
  if (input_) input_->append(key);
}

void DialPadState::backspace() {
  if (input_) input_->removeLast();
}

void DialPadState::clearEntry() {
  if (input_) input_->clear();
}

int DialPadState::edited(const QString& oldDisplay, const QString& newText, int caret) {
  if (!input_) return 0;
  // The formatter sees the old display and the edited text and decides what is kept. The caret is
  // then mapped from the kept text to display(), which is read after set() and so has the new
  // grouping.
  const FieldValue kept = dialStringFormat(FieldValue{oldDisplay}, FieldValue{newText, caret, caret});
  input_->set(kept.text);
  return mapCaretIgnoringBlanks(kept.text, kept.selectionEnd, display());
}

int DialPadState::paste(const QString& text, int selectionStart, int selectionEnd) {
  if (!input_) return -1;
  const std::optional<QString> number = cleanPastedNumber(text);
  if (!number) {
    emit pasteInvalid();
    return -1;
  }
  const QString shown = display();
  const QString current = entry();
  const bool valid = selectionStart >= 0 && selectionEnd >= 0;
  // A negative bound means no selection, and the number is appended. Otherwise min and max allow a
  // selection made backwards.
  int start = valid ? nonBlanksBefore(shown, std::min(selectionStart, selectionEnd)) : current.size();
  int end = valid ? nonBlanksBefore(shown, std::max(selectionStart, selectionEnd)) : current.size();
  QString next;
  // A number with "+" replaces the whole entry, whatever is selected; start becomes 0 so that the
  // caret lands right after it.
  if (number->startsWith(u'+')) {
    next = *number;
    start = 0;
  } else {
    // If the entry 12345 is shown as "123 45" and 4 to 6 is selected, start is 3 and end is 5;
    // pasting 9 gives 1239 with the caret after the 9.
    next = current.left(start) + *number + current.mid(end);
  }
  input_->set(next);
  return mapCaretIgnoringBlanks(next, start + static_cast<int>(number->size()), display());
}

void DialPadState::call(bool video) {
  if (!input_ || !ready()) return;
  platform::detach(dialFromPad(input_, video, this), QStringLiteral("[recents] dial"));
}

QCoro::Task<void> DialPadState::refreshPullable() {
  if (readingCalls_) co_return;
  platform::ProviderContainer& c = container();
  if (!auth::hasUserSession(c.read(auth::authStateProvider))) co_return;
  const std::shared_ptr<core::ApiClient> api = c.read(core::apiClientProvider);
  if (!api) co_return;
  // Set only after the early returns, which would otherwise leave it set and stop all later reads.
  readingCalls_ = true;
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<std::optional<bool>> reading = platform::valueOrNothing(
      [&]() -> QCoro::Task<bool> {
        QCoro::Task<std::optional<QString>> asking = c.future(call::storedSipDeviceId);
        const std::optional<QString> thisDevice = co_await std::move(asking);
        QCoro::Task<call::MyLiveCalls> fetching = api->group<call::LiveCallsApi>().myLiveCalls();
        const call::MyLiveCalls live = co_await std::move(fetching);
        co_return call::handoverOfferOf(live, thisDevice).has_value();
      },
      "recents", "the pullable call was not read; the last answer stays");
  const std::optional<bool> next = co_await std::move(reading);
  if (!*alive) co_return;
  readingCalls_ = false;
  // An empty result means the read failed, and the button stays as it was; changed goes out only
  // when the answer differs.
  if (next && *next != canPull_) {
    canPull_ = *next;
    emit changed();
  }
}

void DialPadState::pull() {
  if (!canPull_ || !ready()) return;
  platform::ProviderContainer& c = container();
  const QString code = c.read(callPullCodeProvider).valueOr(QStringLiteral("*85"));
  const std::shared_ptr<CallPlacer> placer = c.read(callPlacerProvider);
  if (!placer) return;
  // Goes straight to the placer, past input_, which is why the entry is untouched.
  platform::detach(placer->dial(code, false), QStringLiteral("[recents] pull"));
}

bool DialPadState::clipboardHasText() const { return clipboard_ && clipboard_->hasText(); }

int DialPadState::pasteClipboard(int selectionStart, int selectionEnd) {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return paste(clipboard ? clipboard->text() : QString(), selectionStart, selectionEnd);
}

int DialPadState::mapCaret(const QString& oldText, int caret, const QString& newText) const {
  return mapCaretIgnoringBlanks(oldText, caret, newText);
}

namespace {
// The container is used only before the first suspension; after it only the guarded pad is
// touched, so a list that arrives too late is dropped.
QCoro::Task<void> loadColleagues(platform::ProviderContainer& c, QPointer<DialPadState> pad) {
  QCoro::Task<QList<DialColleague>> reading = c.future(dialerColleaguesProvider);
  QList<DialColleague> colleagues = co_await std::move(reading);
  if (pad) pad->setColleagues(std::move(colleagues));
}
}  // namespace

void DialPadState::setColleagues(QList<DialColleague> colleagues) {
  colleagues_ = std::move(colleagues);
  // knownName and the match are computed from this list, so an entry typed before it arrived gets
  // its name now.
  emit changed();
}

}  // namespace tarn::recents
