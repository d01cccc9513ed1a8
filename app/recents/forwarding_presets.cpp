/*
 * Works the quick presets and the mobile number on the page's shared editor. The getters read
 * page_.editor() and give false or an empty string while there is none. A toggle works out a new
 * form and hands it to applyAndSave(), which stores it and saves through the page's form, so edits
 * pending in the same form are there too. Changes are refused while the page is saving.
 */
#include "app/recents/forwarding_presets.h"

#include "app/recents/forwarding_screen_state.h"

namespace tarn::recents {

ForwardingPresets::ForwardingPresets(ForwardingEditorScreenState& page) : QObject(&page), page_(page) {}

bool ForwardingPresets::mobileOn() const { return page_.editor() && page_.editor()->form.alsoRingMobile; }

bool ForwardingPresets::voicemailOn() const { return page_.editor() && voicemailPresetOn(page_.editor()->form); }

bool ForwardingPresets::forwardOn() const { return page_.editor() && forwardPresetOn(page_.editor()->form); }

QString ForwardingPresets::forwardNumber() const {
  return page_.editor() ? forwardPresetNumber(page_.editor()->form) : QString();
}

QString ForwardingPresets::mobileOnFile() const {
  return page_.editor() ? page_.editor()->state().mobileNumber.value_or(QString()) : QString();
}

QString ForwardingPresets::mobileNumber() const {
  return page_.editor() ? page_.editor()->mobileNumberField : QString();
}

bool ForwardingPresets::offers(FwdTarget kind) const {
  const ForwardingProfileEditor* editor = page_.editor();
  return editor && offeredTargetKinds(editor->state().limits, editor->form).contains(kind);
}

// Typing changes only the field and takes back an earlier refusal; nothing is sent before
// saveMobileNumber().
void ForwardingPresets::setMobileNumber(const QString& text) {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor) return;
  editor->mobileNumberField = text;
  mobileInvalid_ = false;
  emit page_.changed();
}

void ForwardingPresets::saveMobileNumber() {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor || page_.saving()) return;
  const QString typed = editor->mobileNumberField.trimmed();
  if (!typed.isEmpty() && !recents::isExternalNumber(typed)) {
    mobileInvalid_ = true;
    emit page_.changed();
    return;
  }
  mobileInvalid_ = false;
  // An empty or blank field sends JSON null in place of a number; otherwise the dial characters
  // are stripped first.
  const QJsonValue number = typed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(stripDialChars(typed));
  // The number is captured by value because the action runs in a coroutine of the page that
  // outlives this call.
  page_.runStatusAction([number](std::shared_ptr<core::ApiClient> a) {
    return contacts::patchMyStatus(a, QJsonObject{{QStringLiteral("mobile_number"), number}});
  });
}

void ForwardingPresets::applyAndSave(ForwardingEditorState form) {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor || page_.saving()) return;
  editor->form = std::move(form);
  // The editor holds these three texts beside the form as well. They are copied before the save,
  // or they would still show what was typed before the preset.
  editor->nameField = editor->form.name;
  editor->ringTimeoutField = editor->form.ringTimeoutText;
  editor->mobileDelayField = editor->form.mobileDelayText;
  emit page_.changed();
  page_.form()->save();
}

void ForwardingPresets::toggleMobile() {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor || page_.saving()) return;
  // Only switching on needs a number on file; switching off works without one.
  if (!editor->form.alsoRingMobile && mobileOnFile().isEmpty()) {
    editor->message = QStringLiteral("app.fwd.preset_needs_mobile");
    emit page_.changed();
    return;
  }
  ForwardingEditorState form = editor->form;
  form.alsoRingMobile = !form.alsoRingMobile;
  applyAndSave(std::move(form));
}

void ForwardingPresets::toggleVoicemail() {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor || page_.saving()) return;
  // Read from the form before anything is changed, since it decides the direction of the toggle.
  const bool on = !voicemailPresetOn(editor->form);
  // The typed numbers of both no-answer rules are cleared whether the preset goes on or off.
  for (const char* key : {"internal.no_answer", "external.no_answer"})
    editor->ruleNumberField(QLatin1String(key)).clear();
  applyAndSave(applyVoicemailPreset(editor->form, on));
}

void ForwardingPresets::toggleForward() {
  if (!page_.editor() || page_.saving()) return;
  if (forwardPresetOn(page_.editor()->form)) {
    // An empty number is the way to switch the preset off, and it passes the number check in
    // forwardTo().
    forwardTo(QString());
    return;
  }
  emit page_.askForwardNumber();
}

void ForwardingPresets::forwardTo(const QString& typed) {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor || page_.saving()) return;
  const QString number = stripDialChars(typed);
  if (!number.isEmpty() && !recents::isExternalNumber(number)) return;
  // Internal and external calls get the same number, in the typed fields as well as in the form.
  for (const char* key : {"internal.always", "external.always"}) editor->ruleNumberField(QLatin1String(key)) = number;
  applyAndSave(applyForwardPreset(editor->form, number));
}

}  // namespace tarn::recents
