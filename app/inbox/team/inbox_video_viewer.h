#pragma once
// The full-window viewer of a team-inbox video (qml/InboxVideoViewer.qml, opened from a
// message's video tile): its bytes are fetched once, written under a random name into a private
// 0700 folder, played through GStreamer (the chat's video player) and removed when the viewer
// goes. Play, pause, seek; share hands the bytes to the system through the conversation screen.
// A video that cannot be fetched or prepared shows "unavailable" with the share button.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

class QTemporaryDir;

namespace tarn::chat::media {
class ChatVideoPlayer;
}

namespace tarn::inbox {

class InboxConversationScreenState;

class InboxVideoViewerState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(InboxConversationScreenState* screen READ screen WRITE setScreen NOTIFY changed)
  Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY changed)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(QObject* frames READ frames NOTIFY changed)

 public:
  explicit InboxVideoViewerState(QObject* parent = nullptr);
  ~InboxVideoViewerState() override;

  InboxConversationScreenState* screen() const { return screen_; }
  void setScreen(InboxConversationScreenState* screen);
  QString messageId() const { return messageId_; }
  void setMessageId(const QString& id);
  bool ready() const;
  bool playing() const;
  bool failed() const { return failed_; }
  double progress() const;
  QObject* frames() const;
  // The private file being played ("" before it is written and after the viewer went).
  QString file() const { return file_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void toggle();
  Q_INVOKABLE void seekTo(double fraction);
  Q_INVOKABLE void share();

 signals:
  void changed();

 private:
  QCoro::Task<void> run();

  QPointer<InboxConversationScreenState> screen_;
  QString messageId_;
  std::unique_ptr<QTemporaryDir> dir_;
  QString file_;
  QByteArray bytes_;
  std::unique_ptr<chat::media::ChatVideoPlayer> player_;
  bool started_ = false;
  bool failed_ = false;
  platform::Lifetime shown_;
};

}  // namespace tarn::inbox
