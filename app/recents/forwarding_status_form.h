#pragma once
// ForwardingStatusForm: the form of the selected status on the forwarding page (state.form in
// QML): its fields, the target per caller and condition with its number, the problems once a
// save was tried, save and discard. The edits live in the page's editor; the save goes through
// the page's status calls.
// Threading: event loop only.

#include "app/contacts/public/forwarding_editor.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tarn::recents {

class ForwardingEditorScreenState;

// One rule of the form: where calls of a caller and condition go.
struct ForwardRule {
  QString key, caller, condition;
  QString kind;  // "" for no forwarding
  bool takesNumber = false;
  QString number;
  QString error;  // a text key, "" while none is shown
  bool operator==(const ForwardRule&) const = default;
};

class ForwardingStatusForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the forwarding page's state")
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString ringTimeout READ ringTimeout NOTIFY changed)
  Q_PROPERTY(QString mobileDelay READ mobileDelay NOTIFY changed)
  Q_PROPERTY(bool acceptMultipleCalls READ acceptMultipleCalls NOTIFY changed)
  Q_PROPERTY(bool alsoRingMobile READ alsoRingMobile NOTIFY changed)
  Q_PROPERTY(bool mobileConfirm READ mobileConfirm NOTIFY changed)
  // The voicemail greeting's wire text, "" while the server picks it; the choices, "" first.
  Q_PROPERTY(QString voicemailGreeting READ voicemailGreeting NOTIFY changed)
  Q_PROPERTY(QStringList greetings READ greetings CONSTANT)
  // The rules of internal and of external callers in key order (roles ruleKey, caller, condition,
  // kind, takesNumber, number, error); a change of the form changes only the rows it touches, so
  // they keep the keyboard.
  Q_PROPERTY(QObject* internalRules READ internalRulesObject CONSTANT)
  Q_PROPERTY(QObject* externalRules READ externalRulesObject CONSTANT)
  // The kinds offered, "" (no forwarding) first.
  Q_PROPERTY(QStringList targetKinds READ targetKinds CONSTANT)
  // Text keys of the field problems, "" while none is shown.
  Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
  Q_PROPERTY(QString ringTimeoutError READ ringTimeoutError NOTIFY changed)
  Q_PROPERTY(QString mobileDelayError READ mobileDelayError NOTIFY changed)
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)

 public:
  explicit ForwardingStatusForm(ForwardingEditorScreenState& page);
  ~ForwardingStatusForm() override;

  QString name() const;
  QString ringTimeout() const;
  QString mobileDelay() const;
  bool acceptMultipleCalls() const;
  bool alsoRingMobile() const;
  bool mobileConfirm() const;
  QString voicemailGreeting() const;
  QStringList greetings() const {
    return {QString(), QStringLiteral("unavailable"), QStringLiteral("busy"), QStringLiteral("away")};
  }
  QObject* internalRulesObject() { return internalRules_.get(); }
  QObject* externalRulesObject() { return externalRules_.get(); }
  // The rules of "internal" or "external" callers.
  const platform::KeyedListModel<ForwardRule>& rulesOf(const QString& caller) const {
    return caller == u"internal" ? *internalRules_ : *externalRules_;
  }
  QStringList targetKinds() const;
  QString nameError() const { return shownProblem(QStringLiteral("name")); }
  QString ringTimeoutError() const { return shownProblem(QStringLiteral("ringTimeout")); }
  QString mobileDelayError() const { return shownProblem(QStringLiteral("mobileDelay")); }
  bool dirty() const;

  Q_INVOKABLE void setGreeting(const QString& wire);
  // "name", "ringTimeout", "mobileDelay"
  Q_INVOKABLE void setText(const QString& field, const QString& value);
  // "acceptMultipleCalls", "alsoRingMobile", "mobileConfirm"
  Q_INVOKABLE void setFlag(const QString& field, bool value);
  // kind "" for no forwarding
  Q_INVOKABLE void setRuleKind(const QString& key, const QString& kind);
  Q_INVOKABLE void setRuleNumber(const QString& key, const QString& number);
  Q_INVOKABLE void save();
  Q_INVOKABLE void discard();

  // The rule rows from the editor, before the views hear of a change.
  void showRules();
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  QString shownProblem(const QString& field) const;
  QList<ForwardRule> ruleItems() const;

  ForwardingEditorScreenState& page_;
  std::unique_ptr<platform::KeyedListModel<ForwardRule>> internalRules_, externalRules_;
};

}  // namespace tarn::recents
