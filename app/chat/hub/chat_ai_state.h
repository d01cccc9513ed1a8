#pragma once
// The room's AI aids through the server: a reply drafted for the composer (or as an answer to
// one message) and a message translated, each shown in the AI text dialog. Neither is offered
// in an end-to-end encrypted room (the server holds only ciphertext there and the text must
// not leave by another road) nor once the server said its chat AI is off.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {
class ChatRoomScreen;
}

namespace tarn::chat::hub {

class ChatAiState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY changed)
  Q_PROPERTY(bool offered READ offered NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit ChatAiState(QObject* parent = nullptr);
  ~ChatAiState() override;

  QObject* screen() const;
  void setScreen(QObject* screen);
  // The room may use the server's AI: not encrypted (nor unknown), and the AI not switched off.
  bool offered() const;
  bool busy() const { return busy_; }

  // The message's actions with "ai-draft" and "translate" added when they are offered.
  Q_INVOKABLE QStringList withAi(const QStringList& actions, const QString& messageId) const;
  // A reply drafted for the composer, or as an answer to the message when one is given.
  Q_INVOKABLE void draft(const QString& messageId = QString());
  Q_INVOKABLE void translate(const QString& messageId);

 signals:
  void changed();
  // The dialog shows `text` under `titleKey`; `useKey` (may be "") labels its Use button, which
  // puts the text into the composer (as a reply to `messageId` when it is not "").
  void result(const QString& titleKey, const QString& text, const QString& useKey, const QString& messageId);
  void toast(const QString& key);

 private:
  QCoro::Task<void> run(bool drafting, QString messageId);

  QPointer<ChatRoomScreen> screen_;
  QLocale locale_;
  bool aiOff_ = true;  // until the account's flag is read
  bool busy_ = false;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat::hub
