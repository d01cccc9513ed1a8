/*
 * Holds the draft of one blocklist rule while its sheet is open, checks it and sends it. begin()
 * or edit() fills the draft, the setters change it and emit changed only on a real difference, and
 * save() validates before it starts send(). Each begin() raises a generation number, by which
 * send() tells whether its reply still belongs to the sheet on show.
 */
#include "app/recents/call_block_form.h"

#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::recents {

using types::BlockAction;
using types::BlockResponse;

CallBlockForm::CallBlockForm(ApiSource api, QObject* parent) : QObject(parent), api_(std::move(api)) {}
// A running send() holds its own reference to this flag, so it can learn that the form is gone
// without touching it.
CallBlockForm::~CallBlockForm() { *alive_ = false; }

void CallBlockForm::begin(const CallBlockDraft& draft) {
  draft_ = draft;
  existing_.reset();
  picking_.clear();
  showErrors_ = false;
  saving_ = false;
  serverError_.clear();
  ++generation_;
  emit changed();
}

void CallBlockForm::edit(const CallBlock& existing) {
  // begin() clears existing_, so the rule is stored after it. The second changed is needed because
  // isNew() only now turns false.
  begin(draftFromCallBlock(existing));
  existing_ = existing;
  emit changed();
}

CallBlockDraft CallBlockForm::currentDraft() const { return draft_; }

QString CallBlockForm::action() const { return types::memberName(draft_.action); }

QString CallBlockForm::response() const {
  return draft_.response == BlockResponse::notInService ? QStringLiteral("not_in_service")
                                                        : types::memberName(draft_.response);
}

QString CallBlockForm::errorKey() const {
  if (showErrors_) {
    // Checked anew at each read with the present time, and placed before the server's error, which
    // shows only once the draft itself passes.
    const QString invalid = validateCallBlockDraft(draft_, platform::systemClock().now(), isNew());
    if (!invalid.isEmpty()) return invalid;
  }
  return serverError_;
}

QString CallBlockForm::untilText() const {
  if (!draft_.until) return {};
  // Shown as the value holds it: a server's UTC expiry is not moved to local time here.
  const QLocale locale;
  // The hour and minute only: some locales' short time carries seconds.
  static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
  // Removes the seconds with the separator before them: "HH:mm:ss" becomes "HH:mm" and "h:mm:ss
  // AP" becomes "h:mm AP".
  const QString timeFormat = locale.timeFormat(QLocale::ShortFormat).remove(seconds);
  return locale.toString(draft_.until->date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(draft_.until->time(), timeFormat);
}

void CallBlockForm::clearUntil() {
  if (!draft_.until) return;
  draft_.until.reset();
  emit changed();
}

void CallBlockForm::pickUntil() {
  const QDateTime now = platform::systemClock().now().toLocalTime();
  pickFrom_ = now.date();
  const QDateTime initial = draft_.until ? draft_.until->toLocalTime() : now.addDays(1);
  // An until already past starts the picker at today. Without one, opening it at 14:37:20 starts
  // at tomorrow, 14:37.
  pickStart_ = std::clamp(initial.date(), pickFrom_, pickFrom_.addDays(kPickDays));
  const QTime from = draft_.until ? initial.time() : now.time();
  pickTime_ = QTime(from.hour(), from.minute());
  picking_ = QStringLiteral("until");
  emit changed();
}

void CallBlockForm::chooseUntil(const QString& day, int hour, int minute) {
  if (picking_.isEmpty()) return;
  const QDate date = QDate::fromString(day, Qt::ISODate);
  // Only a day the picker offered; anything else leaves the picker open and the until as it was.
  if (!date.isValid() || date < pickFrom_ || date > pickFrom_.addDays(kPickDays)) return;
  // The day was checked above, but the time is only clamped: 25:70 becomes 23:59, in local time.
  draft_.until = QDateTime(date, QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59)));
  picking_.clear();
  emit changed();
}

void CallBlockForm::cancelPick() {
  if (picking_.isEmpty()) return;
  picking_.clear();
  emit changed();
}

void CallBlockForm::setNumber(const QString& text) {
  // The number is fixed for an anonymous rule and for a stored one.
  if (anonymous() || !isNew() || text == draft_.pattern) return;
  draft_.pattern = text;
  emit changed();
}

void CallBlockForm::setNote(const QString& text) {
  // Compared after the cut, so typing past 400 characters changes nothing.
  const QString cut = text.left(400);
  if (cut == draft_.note) return;
  draft_.note = cut;
  emit changed();
}

void CallBlockForm::setAction(const QString& action) {
  const std::optional<BlockAction> a = types::fromName<BlockAction>(action);
  if (!a || *a == draft_.action) return;
  draft_.action = *a;  // the response chosen stays in the draft while it is hidden
  emit changed();
}

void CallBlockForm::setCalls(bool on) {
  if (on == draft_.calls) return;
  draft_.calls = on;
  emit changed();
}

void CallBlockForm::setSms(bool on) {
  if (anonymous() || on == draft_.sms) return;
  draft_.sms = on;
  emit changed();
}

void CallBlockForm::setResponse(const QString& response) {
  // An unknown name keeps the present response.
  const BlockResponse r = response == u"not_in_service" ? BlockResponse::notInService
                          : response == u"busy"         ? BlockResponse::busy
                          : response == u"rejected"     ? BlockResponse::rejected
                                                        : draft_.response;
  if (r == draft_.response) return;
  draft_.response = r;
  emit changed();
}

void CallBlockForm::save() {
  if (saving_) return;
  showErrors_ = true;
  const CallBlockDraft d = currentDraft();
  if (!validateCallBlockDraft(d, platform::systemClock().now(), isNew()).isEmpty()) {
    emit changed();
    return;
  }
  // Set before send() starts: without an API client it runs to its end without suspending and
  // clears the flag itself, so setting it afterwards would leave the form saving.
  saving_ = true;
  serverError_.clear();
  emit changed();
  platform::detach(send(d), QStringLiteral("[recents] save a call block"));
}

QCoro::Task<void> CallBlockForm::send(CallBlockDraft draft) {
  // Copied before the wait, because by the time the reply comes the form may be gone or hold
  // another rule.
  const std::shared_ptr<bool> alive = alive_;
  const int generation = generation_;
  const std::optional<CallBlock> existing = existing_;
  const std::shared_ptr<core::ApiClient> api = api_ ? api_() : nullptr;
  QString error;
  if (!api) {
    error = QStringLiteral("app.blocklist.err_save");
  } else {
    try {
      QCoro::Task<CallBlock> saving = existing ? api->group<CallBlocksApi>().update(*existing, std::move(draft))
                                               : api->group<CallBlocksApi>().add(std::move(draft));
      (void)co_await std::move(saving);
    } catch (const CallBlockError& e) {
      qInfo().noquote() << "[recents] block not saved:" << e.status.value_or(0) << e.code.value_or(QString());
      error = e.outdated() ? QStringLiteral("app.pbxupdate.needed") : QStringLiteral("app.blocklist.err_save");
    }
  }
  // The flag is tested first, since generation_ is a member of the form. A save started in
  // generation 3 is ignored once begin() has made it 4; the write itself is not undone.
  if (!*alive || generation != generation_) co_return;
  saving_ = false;
  serverError_ = error;
  emit changed();
  if (error.isEmpty()) emit saved(!existing);
}

}  // namespace tarn::recents
