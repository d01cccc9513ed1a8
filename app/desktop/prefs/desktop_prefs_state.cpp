/*
 * Backs the options page with the shared DesktopExtras and writes its edits back there. onStart
 * takes the shared object; from then on the switches read its live options, while the link field
 * shows a copy kept by the screen. Both ways to edit copy the current options, change one field
 * and save the whole record.
 */
#include "app/desktop/prefs/desktop_prefs_state.h"

#include "app/call/public/call_links.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "app/platform/async/detach.h"

namespace tarn::desktop {

bool crmTemplateUsable(const QString& urlTemplate) {
  const QString t = urlTemplate.trimmed();
  // Only a filled-in link can be checked, so dummy values take the places of the name and number.
  return t.isEmpty() || call::buildCrmLink(t, QStringLiteral("x"), QStringLiteral("0")).has_value();
}

namespace {
// Answers the getters until onStart has set extras_. It is static because they use it by
// reference.
const DesktopPrefs& defaults() {
  static const DesktopPrefs none;
  return none;
}
}  // namespace

DesktopPrefsState::DesktopPrefsState(QObject* parent) : ScreenState(QStringLiteral("DesktopExtrasScreen"), parent) {}

DesktopPrefsState::~DesktopPrefsState() { end(); }

void DesktopPrefsState::onStart() {
  extras_ = container().read(desktopExtrasProvider);
  setKept(QStringLiteral("crmUrl"), extras_->prefs().externalUrl);
  const QMetaObject::Connection followed =
      connect(extras_.get(), &DesktopExtras::changed, this, &DesktopPrefsState::changed);
  own(platform::ScreenResource::observer, QStringLiteral("desktop-extras"), [followed] { disconnect(followed); });
  emit changed();
}

bool DesktopPrefsState::focusOnIncoming() const { return (extras_ ? extras_->prefs() : defaults()).focusOnIncoming; }
bool DesktopPrefsState::autoAnswer() const { return (extras_ ? extras_->prefs() : defaults()).autoAnswer; }
bool DesktopPrefsState::intercomAutoAnswer() const {
  return (extras_ ? extras_->prefs() : defaults()).intercomAutoAnswer;
}
bool DesktopPrefsState::hotkeys() const { return (extras_ ? extras_->prefs() : defaults()).hotkeys; }
bool DesktopPrefsState::headset() const { return (extras_ ? extras_->prefs() : defaults()).headset; }
QString DesktopPrefsState::crmUrl() const {
  return hasKept(QStringLiteral("crmUrl")) ? kept(QStringLiteral("crmUrl")).toString() : QString();
}
bool DesktopPrefsState::crmUrlInvalid() const { return kept(QStringLiteral("crmUrlInvalid")).toBool(); }

void DesktopPrefsState::setOption(const QString& option, bool value) {
  if (!extras_) return;
  DesktopPrefs next = extras_->prefs();
  // An unknown name returns before the save, so it writes nothing.
  if (option == u"focus")
    next.focusOnIncoming = value;
  else if (option == u"autoAnswer")
    next.autoAnswer = value;
  else if (option == u"intercomAutoAnswer")
    next.intercomAutoAnswer = value;
  else if (option == u"hotkeys")
    next.hotkeys = value;
  else if (option == u"headset")
    next.headset = value;
  else
    return;
  save(next);
}

void DesktopPrefsState::saveCrmUrl(const QString& text) {
  if (!extras_) return;
  const QString t = text.trimmed();
  const bool usable = crmTemplateUsable(t);
  // Signals only when the verdict flips, so typing on in a link that is already bad does not
  // signal at each key.
  if (crmUrlInvalid() != !usable) {
    setKept(QStringLiteral("crmUrlInvalid"), !usable);
    emit changed();
  }
  // The trimmed text is compared, so adding a space at the end saves nothing.
  if (!usable || t == extras_->prefs().externalUrl) return;
  DesktopPrefs next = extras_->prefs();
  next.externalUrl = t;
  save(next);
}

void DesktopPrefsState::save(const DesktopPrefs& prefs) {
  // The options change at once; a store that cannot be written keeps them for this run.
  platform::detach(extras_->save(prefs), QStringLiteral("[desktop] desktop options"));
}

}  // namespace tarn::desktop
