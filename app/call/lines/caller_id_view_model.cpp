/*
 * Holds the offered caller IDs as plain variant lists for QML and works out which one applies to a
 * dialled number. start() watches the controller and the options, and both callbacks emit changed,
 * on which QML reads the properties again. The offered options are kept here in two forms that
 * must match; the preference, the withheld flag and the chosen default stay in the controller and
 * are read from it on each call.
 */
#include "caller_id_view_model.h"

#include "app/call/lines/caller_id.h"

#include <QtCore/QVariantMap>

namespace tarn::call {

namespace {
CallerIdController& controllerOf(platform::ViewModel* vm) {
  return vm->container().readNotifier(callerIdControllerProvider);
}
}  // namespace

void CallerIdViewModel::start() {
  // Guards against a second pair of watches, which would emit changed twice for each change.
  if (started_) return;
  started_ = true;
  // Nothing is copied here: withheld() and remembered() fetch their values from the controller
  // when QML reads them, so the signal is enough.
  watch(callerIdControllerProvider, [this](const CallerIdChoice&) { Q_EMIT changed(); });
  watch(callerIdOptionsProvider, [this](const platform::AsyncValue<QList<CallerIdOption>>& value) {
    QVariantList out;
    // The typed list is kept beside the variant one because callerIdLabel takes CallerIdOption
    // items. Without a value both become empty.
    optionList_ = value.valueOr({});
    for (const CallerIdOption& o : optionList_)
      out << QVariantMap{{QStringLiteral("number"), o.number},
                         {QStringLiteral("label"), o.label},
                         {QStringLiteral("isDefault"), o.isDefault}};
    // Both forms are set before changed goes out, since QML reads options and remembered while the
    // signal is delivered.
    options_ = out;
    Q_EMIT changed();
  });
}

bool CallerIdViewModel::withheld() const { return controllerOf(const_cast<CallerIdViewModel*>(this)).state().withheld; }

void CallerIdViewModel::setWithheld(bool withheld) { controllerOf(this).setWithheld(withheld); }

// Built anew on each read by joining the stored preference with the current options, so a renamed
// option shows its new label without a refresh step.
QVariantList CallerIdViewModel::remembered() const {
  const CallerIdPreference& p = controllerOf(const_cast<CallerIdViewModel*>(this)).preference();
  QVariantList out;
  for (auto it = p.byNumber.cbegin(); it != p.byNumber.cend(); ++it) {  // QMap: sorted by digits
    // Empty unless a current option has the remembered number; the entry itself is listed either
    // way.
    QString label;
    for (const QVariant& o : options_)
      if (o.toMap().value(QStringLiteral("number")).toString() == it.value())
        label = o.toMap().value(QStringLiteral("label")).toString();
    out << QVariantMap{{QStringLiteral("digits"), it.key()},
                       {QStringLiteral("number"), it.value()},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("text"), callerIdLabel(optionList_, it.value())}};
  }
  return out;
}

// The first option flagged as default wins; "" means none is flagged or there are no options yet.
QString CallerIdViewModel::defaultNumber() const {
  for (const QVariant& o : options_)
    if (o.toMap().value(QStringLiteral("isDefault")).toBool())
      return o.toMap().value(QStringLiteral("number")).toString();
  return {};
}

QString CallerIdViewModel::currentFor(const QString& dialled) const {
  const CallerIdController& c = controllerOf(const_cast<CallerIdViewModel*>(this));
  const std::optional<QString> wanted = c.lookupByDigits(dialled) ? c.lookupByDigits(dialled) : c.state().number;
  if (!wanted) return {};
  // A wanted number counts only while it is offered. A remembered number that was withdrawn gives
  // "", and the chosen default is not tried in its place.
  for (const QVariant& o : options_)
    if (o.toMap().value(QStringLiteral("number")).toString() == *wanted) return *wanted;
  return {};
}

QString CallerIdViewModel::shownFor(const QString& dialled) const {
  if (options_.isEmpty()) return {};
  const QString current = currentFor(dialled);
  if (!current.isEmpty()) return current;
  const QString fallback = defaultNumber();
  // first() needs a non-empty list, which the check at the top ensures.
  return fallback.isEmpty() ? options_.first().toMap().value(QStringLiteral("number")).toString() : fallback;
}

bool CallerIdViewModel::canRemember(const QString& dialled) const { return !digitsOnly(dialled).isEmpty(); }

bool CallerIdViewModel::isRemembered(const QString& dialled) const {
  return controllerOf(const_cast<CallerIdViewModel*>(this)).lookupByDigits(dialled).has_value();
}

// Remembering pins the number now in force, so a later change of the default does not move this
// dialled number. Forgetting passes nullopt.
void CallerIdViewModel::setRemembered(const QString& dialled, bool remember) {
  if (!remember) {
    controllerOf(this).rememberFor(dialled, std::nullopt);
    return;
  }
  const QString current = currentFor(dialled);
  const QString number = current.isEmpty() ? defaultNumber() : current;
  controllerOf(this).rememberFor(dialled, number.isEmpty() ? std::nullopt : std::optional<QString>(number));
}

void CallerIdViewModel::choose(const QString& dialled, const QString& number) {
  CallerIdController& c = controllerOf(this);
  // Decides the reach of a choice: without a remembered entry it changes the shared default, with
  // one it changes this dialled number alone. An empty number clears the shared default.
  if (!c.lookupByDigits(dialled)) {
    c.setDefault(number.isEmpty() ? std::nullopt : std::optional<QString>(number));
    return;
  }
  // Something is remembered for this number: the choice replaces it, the default entry by its
  // own number, so that the sheet then marks the default.
  const QString chosen = number.isEmpty() ? defaultNumber() : number;
  c.rememberFor(dialled, chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
}

void CallerIdViewModel::forget(const QString& digits) { controllerOf(this).rememberFor(digits, std::nullopt); }

void CallerIdViewModel::forgetAll() { controllerOf(this).forgetAll(); }

}  // namespace tarn::call
