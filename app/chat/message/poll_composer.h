#pragma once
// The poll composer: a question, two to ten options (blank ones ignored, none longer than 100
// characters, no two equal in any case), several answers or one, anonymous or not. Create
// checks the form and posts the poll to the room of `screen` (a ChatRoomScreen); the poll's
// client id stays the same for the same question until it is made, so a retry cannot make a
// second poll. A refusal stays on the form as its error key; a server failure is a `toast`.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::chat {

class ChatRoomScreen;
class MessageActions;

struct PollOptionsCheck {
  QStringList options;  // trimmed, blank ones dropped
  QString errorKey;     // "" when they pass
  bool operator==(const PollOptionsCheck&) const = default;
};
PollOptionsCheck validatePollOptions(const QStringList& options);
// The first refusal of the form ("" when it can be made): an empty question goes first.
QString pollFormError(const QString& question, const QStringList& options);

class PollComposerState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY changed)
  Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY changed)
  Q_PROPERTY(QStringList options READ options NOTIFY changed)
  Q_PROPERTY(bool multiple READ multiple WRITE setMultiple NOTIFY changed)
  Q_PROPERTY(bool anonymous READ anonymous WRITE setAnonymous NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  Q_PROPERTY(bool canRemove READ canRemove NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit PollComposerState(QObject* parent = nullptr);
  ~PollComposerState() override;

  QObject* screen() const;
  void setScreen(QObject* screen);
  QString question() const { return question_; }
  void setQuestion(const QString& text);
  QStringList options() const { return options_; }
  bool multiple() const { return multiple_; }
  void setMultiple(bool on);
  bool anonymous() const { return anonymous_; }
  void setAnonymous(bool on);
  bool canAdd() const { return options_.size() < 10; }
  bool canRemove() const { return options_.size() > 2; }
  QString errorKey() const { return errorKey_; }
  bool busy() const { return busy_; }

  // A fresh form: no question, two empty options, one answer, not anonymous.
  Q_INVOKABLE void reset();
  Q_INVOKABLE void setOption(int index, const QString& text);
  Q_INVOKABLE void addOption();
  Q_INVOKABLE void removeOption(int index);
  Q_INVOKABLE void create();

 signals:
  void changed();
  void done();
  void toast(const QString& key);

 private:
  QCoro::Task<void> post(QString question, QStringList options);

  QPointer<ChatRoomScreen> screen_;
  std::unique_ptr<MessageActions> actions_;  // keeps the poll's client id between tries
  QString roomId_;
  QString question_;
  QStringList options_{QString(), QString()};
  bool multiple_ = false;
  bool anonymous_ = false;
  QString errorKey_;
  bool busy_ = false;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat
