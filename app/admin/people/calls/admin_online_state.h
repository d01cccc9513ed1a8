#pragma once
// The online users page: the colleague directory with each colleague's presence, narrowed by
// presence (all, online, on a call, offline) and a search (trimmed, lower case) in the name or
// the extension. A view over the directory and presence holders: it starts no loads of its own
// but pull-to-refresh and retry. The summary counts the whole directory.
// Threading: event loop only.

#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/colleague_presence.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"
#include "app/types/enums/service_admin_enums.h"

#include <optional>

namespace tarn::admin {

using types::OnlineFilter;

// The app text key of a colleague's presence line.
QString onlinePresenceKey(const contacts::DirectoryPresence* presence);
bool passesOnlineFilter(OnlineFilter filter, const contacts::DirectoryPresence* presence);
bool passesOnlineSearch(const contacts::DirectoryEntry& colleague, const QString& search);

struct OnlineRowView {
  QString userId;
  QString name;
  QString extension;
  QString presenceKey;
  QString status;  // the presence dot's status name ("offline" without an entry)
  bool onCall = false;
  bool operator==(const OnlineRowView&) const = default;
};

class AdminOnlineState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(int online READ online NOTIFY changed)
  Q_PROPERTY(int total READ total NOTIFY changed)
  Q_PROPERTY(int calls READ calls NOTIFY changed)
  Q_PROPERTY(bool live READ live NOTIFY changed)
  Q_PROPERTY(QString filter READ filter NOTIFY changed)

 public:
  explicit AdminOnlineState(QObject* parent = nullptr);
  ~AdminOnlineState() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<OnlineRowView>& rows() { return *rows_; }
  QString phase() const;
  QString errorKey() const { return errorKey_; }
  int online() const { return online_; }
  int total() const { return total_; }
  int calls() const { return calls_; }
  bool live() const { return presence_.live; }
  QString filter() const { return types::memberName(filter_); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void setSearch(const QString& text);
  Q_INVOKABLE void setFilter(const QString& name);
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void retry();

 signals:
  void changed();
  void refreshed();

 private:
  void show();

  std::unique_ptr<platform::KeyedListModel<OnlineRowView>> rows_;
  contacts::ColleagueDirectoryState directory_;
  contacts::DirectoryPresenceState presence_;
  OnlineFilter filter_ = OnlineFilter::all;
  QString search_;
  QString errorKey_;
  int online_ = 0;
  int total_ = 0;
  int calls_ = 0;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
