#pragma once
// The composer of a team-inbox conversation (its screen's `composer`): the counter, slash
// suggestions and placeholders of the text (inbox_composer.h's rules), the saved replies and
// templates by kind, text sends (a failed one looked for on the server before it goes again),
// WhatsApp templates, and the typing notice of live chats. Threading: event loop only.

#include "app/inbox/team/inbox_records.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QAbstractItemModel;

namespace tarn::inbox {

class InboxConversationScreenState;

// One saved reply or template the composer offers.
struct SavedReplyRow {
  QString replyId;
  QString shortcut;  // "" when none
  QString title;
  QString body;
  bool operator==(const SavedReplyRow&) const = default;
};

class InboxComposerState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a part of InboxConversationScreenState")
  // The saved replies by kind (roles replyId, shortcut, title, body); kept while the
  // conversation's other state changes, so a chip or a picked template keeps its place.
  Q_PROPERTY(QAbstractItemModel* quickReplies READ quickRepliesModel CONSTANT)
  Q_PROPERTY(QAbstractItemModel* templates READ templatesModel CONSTANT)
  Q_PROPERTY(int quickReplyCount READ quickReplyCount NOTIFY changed)
  Q_PROPERTY(int templateCount READ templateCount NOTIFY changed)
  Q_PROPERTY(bool isWhatsApp READ isWhatsApp NOTIFY changed)

 public:
  explicit InboxComposerState(InboxConversationScreenState& screen);
  ~InboxComposerState() override;

  // info: {canSend, counterKey, count, max, suggestions: [{shortcut, title, id}],
  // placeholders (joined), showQuick}.
  Q_INVOKABLE QVariantMap composerInfo(const QString& text) const;
  Q_INVOKABLE void send(const QString& text);
  // The composer's text once the saved reply is applied to `current`.
  Q_INVOKABLE QString applyReply(const QString& replyId, const QString& current) const;
  Q_INVOKABLE void composerChanged(const QString& text);
  // A WhatsApp template from the form: {name, language, parameters, header, headerFile (url),
  // buttons: [{index, value}]}.
  Q_INVOKABLE void sendTemplate(const QVariantMap& form);
  // The id of the template in that row ("" outside the list).
  Q_INVOKABLE QString templateIdAt(int row) const {
    return row >= 0 && row < templateCount() ? templates().at(row).replyId : QString();
  }

  // The side loads' answers: the saved replies of the channel's kind, the agent's name.
  void setSaved(QList<QuickReply> list);
  void setAgentName(QString name) { agentName_ = std::move(name); }
  const QList<SavedReplyRow>& quickReplies() const { return quickReplies_->items(); }
  const QList<SavedReplyRow>& templates() const { return templates_->items(); }
  QAbstractItemModel* quickRepliesModel() const;
  QAbstractItemModel* templatesModel() const;
  int quickReplyCount() const { return static_cast<int>(quickReplies().size()); }
  int templateCount() const { return static_cast<int>(templates().size()); }
  bool isWhatsApp() const;

 signals:
  void changed();
  void composerReplace(const QString& text);
  void composerCleared();

 private:
  QCoro::Task<void> runSend(QString text);
  QCoro::Task<void> runTemplate(TemplateSendRequest request);

  InboxConversationScreenState& screen_;
  QList<QuickReply> saved_;
  std::unique_ptr<platform::KeyedListModel<SavedReplyRow, QString>> quickReplies_;
  std::unique_ptr<platform::KeyedListModel<SavedReplyRow, QString>> templates_;
  QString agentName_;
  QDateTime lastTypingSentAt_ = QDateTime::fromMSecsSinceEpoch(0);
  // A text whose send failed, and the newest message known when it went: pressed again, the
  // same text is looked for on the server before it is posted.
  struct FailedSend {
    QString text;
    std::optional<InboxMessage> after;
  };
  std::optional<FailedSend> failedSend_;
};

}  // namespace tarn::inbox
