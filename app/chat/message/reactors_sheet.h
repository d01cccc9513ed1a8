#pragma once
// ReactorsSheet: who reacted to a message with what. One tab per emoji (and an "all" tab when
// there are two or more), pages of people asked from the server per emoji, a failed page
// marked on its emoji alone (its rows stay, retry asks again from the same cursor). Answers
// that come after the sheet closed change nothing.
// Threading: event loop only.

#include "app/chat/model/chat_message.h"
#include "app/chat/public/collab_replies.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::chat {

// A tab of the sheet: "all" (its emoji "") or one emoji, with the number of its reactions.
struct ReactorTab {
  QString key;
  QString emoji;
  qint64 count = 0;
  bool selected = false;
  bool operator==(const ReactorTab&) const = default;
};

// One person who reacted with one emoji.
struct ReactorRow {
  QString key;  // emoji + " " + userId
  QString emoji, userId, name;
  bool mine = false;
  bool operator==(const ReactorRow&) const = default;
};

class ReactorsSheet : public QObject {
  Q_OBJECT
  // "" for all emojis.
  Q_PROPERTY(QString selected READ selected NOTIFY changed)
  // Roles tabKey ("all" or the emoji), emoji ("" for all), reactions (the count), chosen.
  Q_PROPERTY(QObject* tabs READ tabsObject CONSTANT)
  Q_PROPERTY(int tabCount READ tabCount NOTIFY changed)
  // Roles rowKey, emoji, userId, reactorName, mine; the current user's name is left to the view.
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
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
  QObject* tabsObject() { return tabs_.get(); }
  const platform::KeyedListModel<ReactorTab>& tabs() const { return *tabs_; }
  int tabCount() const { return tabs_->size(); }
  QObject* rowsObject() { return rows_.get(); }
  const platform::KeyedListModel<ReactorRow>& rows() const { return *rows_; }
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
  // The tabs and rows from the pages, before the views hear of a change.
  void show();
  void loadNext(const QString& emoji);
  QCoro::Task<void> runLoad(QString emoji, std::optional<QString> cursor);

  QList<ChatReaction> reactions_;  // those with a count above 0
  Fetch fetch_;
  QString myUserId_;
  std::optional<QString> selected_;
  QHash<QString, Page> pages_;
  std::unique_ptr<platform::KeyedListModel<ReactorTab>> tabs_;
  std::unique_ptr<platform::KeyedListModel<ReactorRow>> rows_;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat
