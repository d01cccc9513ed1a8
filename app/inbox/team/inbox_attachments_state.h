#pragma once
// The files sent into a team-inbox conversation (its screen's `attachments`): picked or dropped
// files planned by the channel's media capabilities (as files, as links, or refused with a
// note), the caption that goes with the first, and the upload's progress.
// Threading: event loop only.

#include "app/inbox/team/inbox_records.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::inbox {

class InboxConversationScreenState;

class InboxAttachmentsState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a part of InboxConversationScreenState")
  Q_PROPERTY(QString mediaNoteKey READ mediaNoteKey NOTIFY changed)
  Q_PROPERTY(QString mediaNoteKind READ mediaNoteKind NOTIFY changed)
  Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY changed)
  Q_PROPERTY(bool canAttach READ canAttach NOTIFY changed)

 public:
  explicit InboxAttachmentsState(InboxConversationScreenState& screen);

  // Files by their local URLs (the picker's and a drop's); `caption` is the composer's text.
  Q_INVOKABLE void attachUrls(const QList<QUrl>& urls, const QString& caption);

  // Files as given (name, bytes): the attach steps after the picker.
  struct PickedFile {
    QString name;
    QByteArray bytes;
  };
  void attach(QList<PickedFile> files, const QString& caption);
  // The side load's answer: what the channel takes.
  void setCapabilities(std::optional<InboxMediaCapabilities> caps) { mediaCaps_ = std::move(caps); }
  QString mediaNoteKey() const { return mediaNoteKey_; }
  QString mediaNoteKind() const { return mediaNoteKind_; }
  double uploadProgress() const { return uploadProgress_.value_or(-1); }
  bool canAttach() const;

 signals:
  void changed();

 private:
  QCoro::Task<void> runAttach(QList<PickedFile> files, QString caption);

  InboxConversationScreenState& screen_;
  std::optional<InboxMediaCapabilities> mediaCaps_;
  std::optional<double> uploadProgress_;
  QString mediaNoteKey_;
  QString mediaNoteKind_;
};

}  // namespace tarn::inbox
