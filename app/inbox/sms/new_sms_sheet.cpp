/*
 * Keeps the fields of the sheet and sends one message from them. start resets everything and loads
 * the lines in the background with runLines; the setters take the user's input; send passes copies
 * of the fields to runSend, which ends in sent or in an error key. Changes are announced by the
 * one signal changed, which also rebuilds the line rows.
 */
#include "app/inbox/sms/new_sms_sheet.h"

#include "app/inbox/sms/sms_notifier.h"
#include "app/inbox/sms/sms_segments.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"

#include "app/platform/models/first_of_each_key.h"

namespace tarn::inbox {

NewSmsSheetState::NewSmsSheetState(QObject* parent)
    : ViewModel(parent),
      rows_([](const SmsLineRow& r) { return r.number; },
            {platform::listRole("number", &SmsLineRow::number), platform::listRole("lineText", &SmsLineRow::text)}) {
  connect(this, &NewSmsSheetState::changed, this, [this] {
    QList<SmsLineRow> rows;
    for (const SmsNumber& n : lines_) {
      const QString label = n.label.value_or(QString());
      rows.append({n.number, label.isEmpty() ? n.number : n.number + QStringLiteral(" (") + label + u')'});
    }
    rows_.setItems(std::move(rows));
  });
}

NewSmsSheetState::~NewSmsSheetState() { end(); }

void NewSmsSheetState::start(const QString& conversationId, const QString& recipient, const QString& text) {
  shown_.renew();
  repo_ = container().read(smsRepositoryProvider);
  from_.clear();
  to_ = recipient;
  body_ = text;
  lines_.clear();
  sending_ = false;
  error_.reset();
  keys_.reset();
  emit changed();
  // Without a thread, the newest one's line may serve when the lines cannot be listed.
  QString thread = conversationId;
  if (thread.isEmpty()) {
    const SmsListState& list = container().read(smsConversationsProvider);
    if (!list.items.isEmpty()) thread = list.items.first().id;
  }
  platform::detach(runLines(thread), QStringLiteral("[sms] sheet lines"));
}

void NewSmsSheetState::end() { shown_.end(); }

// Two attempts at a sender: the enabled lines, then a line read from one message of the thread.
// The second runs only when the listing fails; a listing without enabled lines ends the search,
// and the user types the number.
QCoro::Task<void> NewSmsSheetState::runLines(QString conversationId) {
  const platform::AliveGuard alive = shown_.guard();
  std::shared_ptr<SmsRepository> repo = repo_;
  try {
    auto listing = repo->listNumbers();
    const QList<SmsNumber> all = co_await std::move(listing);
    if (!alive) co_return;
    lines_.clear();
    for (const SmsNumber& n : all)
      if (n.enabled) lines_.append(n);
    // A line the server lists twice is offered once.
    lines_ = platform::firstOfEachKey(std::move(lines_), &SmsNumber::number);
    // A sender typed while the list was loading stays.
    if (!lines_.isEmpty() && from_.isEmpty()) from_ = lines_.first().number;
    emit changed();
    co_return;
  } catch (const core::ApiFailure&) {
  }
  // The lines cannot be listed: the thread's own line may still serve.
  if (conversationId.isEmpty()) co_return;
  try {
    auto fetching = repo->listMessages(conversationId, std::nullopt, 1);
    const SmsMessagePage page = co_await std::move(fetching);
    const std::optional<QString> own = smsOwnLine(page.items);
    // Checked again after the wait, as the view may have gone or a sender been typed meanwhile.
    if (!alive || !own || !from_.isEmpty()) co_return;
    from_ = *own;
    emit changed();
  } catch (const core::ApiFailure&) {
  }
}

void NewSmsSheetState::setFrom(const QString& v) {
  // Setting the same value emits nothing, which keeps two-way bindings from looping.
  if (v == from_) return;
  from_ = v;
  emit changed();
}
void NewSmsSheetState::setTo(const QString& v) {
  if (v == to_) return;
  to_ = v;
  emit changed();
}
void NewSmsSheetState::setBody(const QString& v) {
  if (v == body_) return;
  body_ = v;
  emit changed();
}

QString NewSmsSheetState::fromMode() const {
  // A single line that differs from from_ gives "field", so a typed number stays visible and can
  // be changed.
  if (lines_.size() == 1 && lines_.first().number == from_) return QStringLiteral("fixed");
  if (lines_.size() >= 2) return QStringLiteral("menu");
  return QStringLiteral("field");
}

bool NewSmsSheetState::canSend() const {
  return !sending_ && !from_.trimmed().isEmpty() && !to_.trimmed().isEmpty() && smsBodyWithinLimit(body_);
}

QString NewSmsSheetState::counterText() const {
  const std::optional<CounterText> c = smsCounterText(codePointCount(body_));
  return c ? QStringLiteral("%1 / %2").arg(c->count).arg(c->max) : QString();
}

void NewSmsSheetState::send() {
  if (!shown_.isAlive() || !canSend()) return;
  sending_ = true;
  error_.reset();
  emit changed();
  // Sender and recipient go out trimmed, as canSend tests them; the text goes as typed. runSend
  // gets copies, so edits during sending do not reach it.
  platform::detach(runSend(from_.trimmed(), to_.trimmed(), body_), QStringLiteral("[sms] new message"));
}

QCoro::Task<void> NewSmsSheetState::runSend(QString from, QString to, QString body) {
  const platform::AliveGuard alive = shown_.guard();
  // Stands unless an SmsError names its own problem, so any other exception shows the generic
  // error.
  std::optional<SmsSendProblem> problem = SmsSendProblem::generic;
  try {
    std::shared_ptr<SmsRepository> repo = repo_;
    auto sending = repo->send(to, body, from, keys_.keyFor(from, to, body));
    const SmsMessage m = co_await std::move(sending);
    keys_.reset();
    if (!alive) co_return;
    sending_ = false;
    container().readNotifier(smsConversationsProvider).refresh();
    emit changed();
    emit sent(m.conversationId);
    co_return;
  } catch (const SmsError& e) {
    problem = e.kind;
  } catch (...) {
    platform::noteHandledFailure("inbox.sms", "the message was not sent; the sheet says so");
  }
  if (!alive) co_return;
  sending_ = false;
  error_ = problem;
  emit changed();
}

}  // namespace tarn::inbox
