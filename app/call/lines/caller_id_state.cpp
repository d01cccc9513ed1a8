/*
 * Answers which caller ID a dialled number goes out under and feeds two keyed list models to QML.
 * start() sets up two watches, on the controller and on the offered options; their callbacks are
 * where the models get filled. The setters pass their change to the controller and leave the
 * models alone. The per-number answers are computed on each call from the controller and options_,
 * so before start() they see no options.
 */
#include "caller_id_state.h"

#include "app/call/public/caller_id.h"

#include "app/platform/models/first_of_each_key.h"

namespace tarn::call {

namespace {
// Takes a non-const view model, which is why the const methods below cast their own constness away
// before asking.
CallerIdController& controllerOf(platform::ViewModel* vm) {
  return vm->container().readNotifier(callerIdControllerProvider);
}
}  // namespace

// The first lambda of each model gives a row's key: the number for an option, the dialled digits
// for a remembered row. Keys have to be unique within a model.
CallerIdState::CallerIdState(QObject* parent)
    : ViewModel(parent),
      options_([](const CallerIdOption& o) { return o.number; },
               {platform::listRole("number", &CallerIdOption::number),
                platform::listRole("optionLabel", &CallerIdOption::label),
                platform::listRole("isDefault", &CallerIdOption::isDefault)}),
      remembered_([](const RememberedCallerIdRow& r) { return r.digits; },
                  {platform::listRole("digits", &RememberedCallerIdRow::digits),
                   platform::listRole("number", &RememberedCallerIdRow::number),
                   platform::listRole("optionLabel", &RememberedCallerIdRow::label),
                   platform::listRole("callerIdText", &RememberedCallerIdRow::text)}) {}

// Before `changed`: QML reads rememberedCount as the signal goes out.
void CallerIdState::showRemembered() {
  const CallerIdPreference& p = controllerOf(this).preference();
  QList<RememberedCallerIdRow> rows;
  for (auto it = p.byNumber.cbegin(); it != p.byNumber.cend(); ++it) {  // QMap: sorted by digits
    // Stays empty when the remembered number is no longer offered; the row is listed all the same,
    // so it can still be forgotten.
    QString label;
    for (const CallerIdOption& o : options_.items())
      if (o.number == it.value()) label = o.label;
    rows.append({it.key(), it.value(), label, callerIdLabel(options_.items(), it.value())});
  }
  remembered_.setItems(std::move(rows));
}

void CallerIdState::start() {
  // A second call would add the watches again and handle each change twice.
  if (started_) return;
  started_ = true;
  watch(callerIdControllerProvider, [this](const CallerIdChoice&) {
    showRemembered();
    Q_EMIT changed();
  });
  watch(callerIdOptionsProvider, [this](const platform::AsyncValue<QList<CallerIdOption>>& value) {
    // A number the server offers twice is one entry.
    options_.setItems(platform::firstOfEachKey(value.valueOr({}), &CallerIdOption::number));
    // The remembered rows carry labels taken from options_, so they are rebuilt after the new
    // options are in place, not before.
    showRemembered();
    Q_EMIT changed();
  });
}

bool CallerIdState::withheld() const { return controllerOf(const_cast<CallerIdState*>(this)).state().withheld; }

void CallerIdState::setWithheld(bool withheld) { controllerOf(this).setWithheld(withheld); }

QString CallerIdState::defaultNumber() const {
  for (const CallerIdOption& o : options_.items())
    if (o.isDefault) return o.number;
  return {};
}
QString CallerIdState::currentFor(const QString& dialled) const {
  const CallerIdController& c = controllerOf(const_cast<CallerIdState*>(this));
  // A remembered number wins over the chosen default even when it is not offered. With 100
  // remembered, 200 chosen as default and only 200 offered, wanted is 100, indexOf finds nothing
  // and the result is "", not 200.
  const std::optional<QString> wanted = c.lookupByDigits(dialled) ? c.lookupByDigits(dialled) : c.state().number;
  if (!wanted) return {};
  return options_.indexOf(*wanted) >= 0 ? *wanted : QString();
}

QString CallerIdState::shownFor(const QString& dialled) const {
  if (options_.size() == 0) return {};
  const QString current = currentFor(dialled);
  if (!current.isEmpty()) return current;
  const QString fallback = defaultNumber();
  // at(0) is valid here because an empty list has returned above. With options 100 and 200,
  // nothing chosen and 200 flagged as default, the result is 200; with no flag it is 100.
  return fallback.isEmpty() ? options_.at(0).number : fallback;
}

// Remembered numbers are found by their digits, so an input without digits has nothing to be kept
// under.
bool CallerIdState::canRemember(const QString& dialled) const { return !digitsOnly(dialled).isEmpty(); }

bool CallerIdState::isRemembered(const QString& dialled) const {
  return controllerOf(const_cast<CallerIdState*>(this)).lookupByDigits(dialled).has_value();
}

void CallerIdState::setRemembered(const QString& dialled, bool remember) {
  if (!remember) {
    controllerOf(this).rememberFor(dialled, std::nullopt);
    return;
  }
  const QString current = currentFor(dialled);
  // In the default entry no number is in force, so the default option's own number is stored
  // instead. Without a flagged option nullopt is passed, the same call as for switching off.
  const QString number = current.isEmpty() ? defaultNumber() : current;
  controllerOf(this).rememberFor(dialled, number.isEmpty() ? std::nullopt : std::optional<QString>(number));
}

void CallerIdState::choose(const QString& dialled, const QString& number) {
  CallerIdController& c = controllerOf(this);
  // With nothing remembered for this number, the choice becomes the default for every number that
  // has no entry of its own.
  if (!c.lookupByDigits(dialled)) {
    c.setDefault(number.isEmpty() ? std::nullopt : std::optional<QString>(number));
    return;
  }
  // Something is remembered for this number: the choice replaces it, the default entry by its
  // own number, so that the sheet then marks the default.
  const QString chosen = number.isEmpty() ? defaultNumber() : number;
  c.rememberFor(dialled, chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
}

void CallerIdState::forget(const QString& digits) { controllerOf(this).rememberFor(digits, std::nullopt); }

void CallerIdState::forgetAll() { controllerOf(this).forgetAll(); }

}  // namespace tarn::call
