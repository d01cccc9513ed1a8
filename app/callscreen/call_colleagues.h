#pragma once
// CallColleagues: the colleagues as the call screen knows them (screen.colleagues): the add
// sheet lists them and the roster names members after them. Followed from the add sheet's first
// opening or a conference's; each change rebuilds the roster and the add sheet's picks.
// Threading: event loop only.

#include "app/core/directory/directory_records.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::call::ui {

class CallScreenState;

class CallColleagues : public QObject {
  Q_OBJECT

 public:
  explicit CallColleagues(CallScreenState& screen);

  // Starts following the directory and the user's own profile (once).
  void follow();
  const QList<contacts::DirectoryEntry>& entries() const { return entries_; }
  bool loading() const { return loading_; }
  const QString& ownUserId() const { return ownUserId_; }

 private:
  CallScreenState& screen_;
  bool followed_ = false;
  bool loading_ = false;
  QList<contacts::DirectoryEntry> entries_;
  QString ownUserId_;
};

}  // namespace tarn::call::ui
