/*
 * Gives QML the selected status's form without owning its values: getters read the page's editor
 * and fall back to empty or false while there is none, and setters write into that editor and emit
 * the page's changed signal. The rule rows are the exception: they are copies in two list models,
 * which showRules refills from the editor. A save checks the form first, then hands the page a
 * call that carries its own copies of the status and the form.
 */
#include "app/recents/forwarding_status_form.h"

#include "app/recents/forwarding_screen_state.h"

namespace tarn::recents {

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

}  // namespace

// The page is also the QObject parent, so deleting the page deletes the form that refers to it.
ForwardingStatusForm::ForwardingStatusForm(ForwardingEditorScreenState& page)
    : QObject(&page), page_(page), internalRules_(ruleModel()), externalRules_(ruleModel()) {}

ForwardingStatusForm::~ForwardingStatusForm() = default;

// Shows the raw text field, not form.name; setText keeps the two equal.
QString ForwardingStatusForm::name() const { return page_.editor() ? page_.editor()->nameField : QString(); }

QString ForwardingStatusForm::ringTimeout() const {
  return page_.editor() ? page_.editor()->ringTimeoutField : QString();
}

QString ForwardingStatusForm::mobileDelay() const {
  return page_.editor() ? page_.editor()->mobileDelayField : QString();
}

bool ForwardingStatusForm::acceptMultipleCalls() const {
  return page_.editor() && page_.editor()->form.acceptMultipleCalls;
}

bool ForwardingStatusForm::alsoRingMobile() const { return page_.editor() && page_.editor()->form.alsoRingMobile; }

bool ForwardingStatusForm::mobileConfirm() const { return page_.editor() && page_.editor()->form.mobileConfirm; }

QString ForwardingStatusForm::voicemailGreeting() const {
  // No greeting chosen reads as "", the same value setGreeting turns back into none.
  return page_.editor() ? page_.editor()->form.voicemailGreeting.value_or(QString()) : QString();
}

bool ForwardingStatusForm::dirty() const { return page_.editor() && page_.editor()->changed(); }

void ForwardingStatusForm::showRules() {
  QList<ForwardRule> internal, external;
  // Both lists keep the order of forwardRuleKeys. A caller other than "internal" lands in the
  // external list.
  for (ForwardRule& r : ruleItems()) (r.caller == u"internal" ? internal : external).append(std::move(r));
  internalRules_->setItems(internal);
  externalRules_->setItems(external);
}

QString ForwardingStatusForm::shownProblem(const QString& field) const {
  const ForwardingProfileEditor* editor = page_.editor();
  // showErrors is set by a refused save. From then on the problems are worked out again at each
  // read, so a corrected field loses its message without another save. Rule rows use the same
  // lookup, with the rule key as the field name.
  if (!editor || !editor->showErrors) return {};
  return forwardingFormProblems(editor->form, editor->state().limits).value(field);
}

QList<ForwardRule> ForwardingStatusForm::ruleItems() const {
  QList<ForwardRule> out;
  if (!page_.editor()) return out;
  auto& editor = const_cast<ForwardingProfileEditor&>(*page_.editor());
  for (const QString& key : forwardRuleKeys()) {
    const ForwardTargetChoice choice = editor.form.choiceOf(key);
    // The first dot splits the key: "internal.busy" would give caller "internal" and condition
    // "busy".
    const qsizetype dot = key.indexOf(u'.');
    // The values follow the member order of ForwardRule. The number comes from the typed field
    // even when the kind takes none, so the row still carries it.
    out.append({key, key.left(dot), key.mid(dot + 1), choice.kind ? fwdTargetWire(*choice.kind) : QString(),
                choice.kind && fwdTargetTakesNumber(*choice.kind), editor.ruleNumberField(key), shownProblem(key)});
  }
  return out;
}

QStringList ForwardingStatusForm::targetKinds() const {
  QStringList out{QString()};
  for (FwdTarget t : fwdTargets()) out.append(fwdTargetWire(t));
  return out;
}

void ForwardingStatusForm::setText(const QString& field, const QString& value) {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor) return;
  if (field == u"name") {
    // Both copies must be written: the getter shows the field, while the problem check and the
    // save read the form. Setting one alone would show text that is not what gets saved.
    editor->nameField = value;
    editor->form.name = value;
  } else if (field == u"ringTimeout") {
    editor->ringTimeoutField = value;
    editor->form.ringTimeoutText = value;
  } else if (field == u"mobileDelay") {
    editor->mobileDelayField = value;
    editor->form.mobileDelayText = value;
  } else {
    // An unknown field name changes nothing and sends no signal.
    return;
  }
  emit page_.changed();
}

void ForwardingStatusForm::setFlag(const QString& field, bool value) {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor) return;
  if (field == u"acceptMultipleCalls")
    editor->form.acceptMultipleCalls = value;
  else if (field == u"alsoRingMobile")
    editor->form.alsoRingMobile = value;
  else if (field == u"mobileConfirm")
    editor->form.mobileConfirm = value;
  else
    return;
  emit page_.changed();
}

void ForwardingStatusForm::setGreeting(const QString& wire) {
  ForwardingProfileEditor* editor = page_.editing();
  // Only the values listed by greetings() are taken, and none while a save runs.
  if (!editor || page_.saving() || !greetings().contains(wire)) return;
  editor->form.voicemailGreeting = wire.isEmpty() ? std::nullopt : std::optional<QString>(wire);
  emit page_.changed();
}

void ForwardingStatusForm::setRuleKind(const QString& key, const QString& kind) {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor || !forwardRuleKeys().contains(key)) return;
  const std::optional<FwdTarget> target = fwdTargetOfWire(kind);
  // A kind without a target is accepted only as "", which clears the forwarding; other unknown
  // text leaves the rule as it was.
  if (!target && !kind.isEmpty()) return;
  // The form gets a number only for kinds that take one, but the typed field is not cleared. With
  // "123" typed, switching to a kind without a number stores "" in the form, and switching back
  // stores "123" again.
  const QString number = target && fwdTargetTakesNumber(*target) ? editor->ruleNumberField(key) : QString();
  editor->form.setChoice(key, ForwardTargetChoice{target, number});
  emit page_.changed();
}

void ForwardingStatusForm::setRuleNumber(const QString& key, const QString& number) {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor || !forwardRuleKeys().contains(key)) return;
  // The text is kept whatever the kind is, so setRuleKind can pick it up later; the form's choice
  // changes only if its kind takes a number now.
  editor->ruleNumberField(key) = number;
  ForwardTargetChoice choice = editor->form.choiceOf(key);
  if (choice.kind && fwdTargetTakesNumber(*choice.kind)) {
    choice.number = number;
    editor->form.setChoice(key, choice);
  }
  emit page_.changed();
}

void ForwardingStatusForm::discard() {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor || page_.saving()) return;
  editor->resetForm();
  emit page_.changed();
}

void ForwardingStatusForm::save() {
  ForwardingProfileEditor* editor = page_.editing();
  if (!editor || page_.saving() || !editor->selectedStatus()) return;
  // A form with problems never reaches the server: the errors are switched on, and the signal
  // makes the views read them.
  if (!forwardingFormProblems(editor->form, editor->state().limits).isEmpty()) {
    editor->showErrors = true;
    emit page_.changed();
    return;
  }
  // The call gets copies, not the editor pointer, because it can still be running after this
  // method returns, when further typing or a reload may have changed the editor.
  const contacts::StatusDefinition status = *editor->selectedStatus();
  const ForwardingEditorState form = editor->form;
  page_.saveStatus([status, form](std::shared_ptr<core::ApiClient> api) {
    return saveForwardingStatus(std::move(api), status, form);
  });
}

}  // namespace tarn::recents
