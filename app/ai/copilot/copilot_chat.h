#pragma once
// The copilot chat page's state (route "/copilot") and the shell launcher's. The conversation
// lives only as long as the page: a question goes out with the turns before it, one at a time;
// an answer or failure that comes back after the page closed changes nothing. Answers are shown
// as plain text. Threading: event loop only.

#include "app/ai/copilot/copilot_turns.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
struct ApiError;
}

namespace tarn::ai {

// One question to the copilot with the turns before it: the answer, or the text key of why there
// is none — `aiOff` when the server's AI is off, `refused` (when given) for a 403, else
// `otherwise` (also without a copilot). Both chats ask through it.
struct CopilotAskKeys {
  QString aiOff;
  QString otherwise;
  std::function<QString(const core::ApiError&)> refused;
};
struct CopilotReply {
  std::optional<CopilotAnswer> answer;
  QString failureKey;
};
QCoro::Task<CopilotReply> askCopilotOnce(platform::ProviderContainer& container, QString question,
                                         QList<CopilotTurn> history, CopilotAskKeys keys);

class CopilotChatState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractListModel* turns READ turns CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The text key of the last failure ("app.copilot.ai_off", "app.copilot.error"), or "".
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(int inputLimit READ inputLimit CONSTANT)
  // The server's copilot page for the proposals card ("<server>/admin/copilot").
  Q_PROPERTY(QString consoleUrl READ consoleUrl NOTIFY changed)
 public:
  explicit CopilotChatState(QObject* parent = nullptr);
  ~CopilotChatState() override;

  QAbstractListModel* turns() { return &turns_; }
  bool busy() const { return busy_; }
  QString errorKey() const { return errorKey_; }
  int inputLimit() const { return kCopilotInputLimit; }
  QString consoleUrl();

  // Sends the trimmed text; false (nothing sent) when it is empty or a question is on its way.
  Q_INVOKABLE bool send(const QString& text);

 signals:
  void changed();
  // A turn was added or the typing/error line came or went: the list scrolls to its end.
  void scrollToEnd();

 private:
  QCoro::Task<void> ask(QString question, QList<CopilotTurn> history);
  CopilotTurnsModel turns_;
  bool busy_ = false;
  QString errorKey_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class CopilotLauncherState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // True only while the availability check holds "available"; loading and failures hide it.
  Q_PROPERTY(bool available READ available NOTIFY changed)
 public:
  explicit CopilotLauncherState(QObject* parent = nullptr) : ViewModel(parent) {}
  bool available() const { return available_; }
  Q_INVOKABLE void start();

 signals:
  void changed();

 private:
  bool available_ = false;
  bool started_ = false;
};

}  // namespace tarn::ai
