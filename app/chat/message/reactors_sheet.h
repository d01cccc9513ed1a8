#pragma once
// ReactorsSheet: who reacted to a message with what. One tab per emoji (and an "all" tab when
// there are two or more), pages of people asked from the server per emoji, a failed page
// marked on its emoji alone (its rows stay, retry asks again from the same cursor). Answers
// that come after the sheet closed change nothing.
// Threading: event loop only.

#include "app/chat/model/chat_message.h"
#include "app/chat/service/collab_replies.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::chat {

class ReactorsSheet : public QObject {
  Q_OBJECT
  // "" for all emojis.
  Q_PROPERTY(QString selected READ selected NOTIFY changed)
  // [{key ("all" or the emoji), emoji ("" for all), count, selected}]
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
  // [{emoji, userId, name, mine}]; the current user's name is left to the view.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // What sits below the rows: "loading", "retry", "more", "empty" or "".
  Q_PROPERTY(QString footer READ footer NOTIFY changed)

 public:
  using Fetch = std::function<QCoro::Task<ReactorsPage>(QString emoji, std::optional<QString> cursor)>;
  ReactorsSheet(QList<ChatReaction> reactions, Fetch fetch, QString myUserId,
                std::optional<QString> initialEmoji = std::nullopt, QObject* parent = nullptr);
  ~ReactorsSheet() override;

  struct Page {
    QList<Reactor> users;
    std::optional<QString> cursor;
    bool done = false;
    bool loading = false;
    bool failed = false;
  };

  QString selected() const { return selected_.value_or(QString()); }
  QVariantList tabs() const;
  QVariantList rows() const;
  QString footer() const;
  const Page* page(const QString& emoji) const;

  // Loads the next page of every visible emoji.
  Q_INVOKABLE void loadSelection();
  // A tab: "" for all.
  Q_INVOKABLE void select(const QString& emoji);
  // The list came within reach of its end.
  Q_INVOKABLE void nearEnd();
  Q_INVOKABLE void close();

 signals:
  void changed();

 private:
  bool visible(const QString& emoji) const;
  void loadNext(const QString& emoji);
  QCoro::Task<void> runLoad(QString emoji, std::optional<QString> cursor);

  QList<ChatReaction> reactions_;  // those with a count above 0
  Fetch fetch_;
  QString myUserId_;
  std::optional<QString> selected_;
  QHash<QString, Page> pages_;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat
