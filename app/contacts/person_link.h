#pragma once
// Who is behind a call or a conversation row: the colleague with the row's user id, else the
// colleague whose extension or mobile is the row's number, else the saved contact with that
// number (my contacts first, then the company phonebook). Numbers are compared as given,
// trimmed. The colleague list is the loaded one, or the one a load gives; a failed load counts
// as nobody, and so does a book that cannot be searched.
// PersonLink is what a row's picture and name call: it opens the person it finds (the people
// tab with the colleague open, or the contact's page) and otherwise tells the row, which then
// runs its own action. Threading: event loop only.

#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/directory_records.h"
#include "app/core/directory/phonebook.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::contacts {

// The colleague for a row; none for nobody (an empty number finds nobody).
std::optional<DirectoryEntry> colleagueForRow(const QList<DirectoryEntry>& colleagues, const QString& userId,
                                              const QString& number);

struct PersonFound {
  std::optional<DirectoryEntry> colleague;
  std::optional<BookContact> contact;
  bool operator==(const PersonFound&) const = default;
};
QCoro::Task<PersonFound> findPersonForRow(platform::ProviderContainer& container, QString number, QString userId);

class PersonLink : public platform::ViewModel {
  Q_OBJECT
 public:
  explicit PersonLink(QObject* parent = nullptr);
  ~PersonLink() override;
  // Looks the person up; opens them (openColleague or openContact) or reports notFound.
  Q_INVOKABLE void open(const QString& number, const QString& userId);

 signals:
  // The people tab is to show this colleague (the people screen's memory already holds them).
  void openColleague(const QString& userId);
  // The contact's page: "/contacts/<book>/<id>".
  void openContact(const QString& location);
  void notFound();

 private:
  QCoro::Task<void> run(QString number, QString userId);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::contacts
