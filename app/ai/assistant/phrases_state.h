#pragma once
// The phrases editor ("/assistant/phrases", from the customisation screen): the set loaded once,
// one phrase edited or reset at a time, each save the whole set of own texts with the version
// of the set held when its dialog opened. Threading: event loop only.

#include "app/ai/assistant/assistant_phrases.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::ai {

class AssistantPhrasesState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // "failed", "loading", "ready".
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  // The placeholders as "{a}, {b}".
  Q_PROPERTY(QString placeholders READ placeholders NOTIFY changed)
  // In the server's order (roles phraseId, phraseText, overridden, defaultText); a save changes its row only.
  Q_PROPERTY(QAbstractListModel* phrases READ phrasesModel CONSTANT)
  // The phrase being edited ("" while no dialog is open), its text and its default.
  Q_PROPERTY(QString editingId READ editingId NOTIFY editingChanged)
  Q_PROPERTY(QString editingText READ editingText NOTIFY editingChanged)
  Q_PROPERTY(QString editingDefault READ editingDefault NOTIFY editingChanged)
 public:
  explicit AssistantPhrasesState(QObject* parent = nullptr);
  ~AssistantPhrasesState() override;
  QString phase() const;
  QString placeholders() const;
  const QList<AssistantPhrase>& phrases() const { return phrases_.items(); }
  QAbstractListModel* phrasesModel() { return &phrases_; }
  QString editingId() const { return editing_.value_or(QString()); }
  QString editingText() const { return editing().value(QStringLiteral("text")).toString(); }
  QString editingDefault() const { return editing().value(QStringLiteral("defaultText")).toString(); }
  QVariantMap editing() const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void edit(const QString& id);
  // The dialog's outcome: its text (saved trimmed), or "" for reset; cancel sends nothing.
  Q_INVOKABLE void finish(const QString& text);
  Q_INVOKABLE void cancel();

 signals:
  void changed();
  void editingChanged();
  void notice(const QString& key);

 private:
  QCoro::Task<void> fetch();
  QCoro::Task<void> put(AssistantPhrases held, QString id, QString text);
  std::optional<AssistantPhrases> set_;
  platform::KeyedListModel<AssistantPhrase> phrases_;
  bool failed_ = false;
  std::optional<QString> editing_;
  std::optional<AssistantPhrases> heldForEdit_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::ai
