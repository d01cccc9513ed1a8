#pragma once
// The company phonebook's tools: the CSV export, saved where the user chooses (never left in a
// temporary folder), the CSV import (its part PhonebookCsvImport), and the feeds from which desk
// phones fetch the phonebook.
//
//   exportCompanyCsv   GET    /phonebook/export
//   importCompanyCsv   POST   /phonebook/import?dry_run&skip_invalid   the CSV text -> report
//   listFeeds          GET    /phonebook/feeds         {"items": [PhonebookFeed]}
//   createFeed         POST   /phonebook/feeds         {"name", "vendor"} -> {"feed", "path"}
//   deleteFeed         DELETE /phonebook/feeds/{id}
// A feed's path is a capability address: it is shown to the user once and never logged.
// HTTP failures become PhonebookToolError (400/422 invalid, 401/403 forbidden, 409 busy, else
// generic). Threading: event loop only.

#include "app/contacts/phonebook_csv_import.h"
#include "app/contacts/phonebook_import.h"
#include "app/core/directory/directory_records.h"
#include "app/core/records/record.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tarn::core {
class ApiClient;
}

namespace tarn::contacts {

#define TARN_PHONEBOOK_FEED(F)                            \
  F(QString, createdAt, "created_at")                     \
  F(int, fetchCount, "fetch_count")                       \
  F(QString, id, "id")                                    \
  F(std::optional<QString>, lastFetchAt, "last_fetch_at") \
  F(QString, name, "name")                                \
  F(std::optional<QString>, revokedAt, "revoked_at")      \
  F(QString, vendor, "vendor")
struct PhonebookFeed {
  TARN_RECORD(PhonebookFeed, TARN_PHONEBOOK_FEED)
  TARN_RECORD_JSON(PhonebookFeed)
};

enum class PhonebookProblem { busy, invalid, forbidden, generic };
class PhonebookToolError : public std::runtime_error {
 public:
  explicit PhonebookToolError(PhonebookProblem problem);
  PhonebookProblem problem;
};
PhonebookProblem phonebookProblemOf(int status);
QString phonebookProblemText(PhonebookProblem problem);

// Writes the bytes to the chosen file through "<file>.tmp" and a rename; false when it fails.
bool saveExportTo(const QString& path, const QByteArray& bytes);

QCoro::Task<PhonebookImportReport> importCompanyCsv(std::shared_ptr<core::ApiClient> api, QString csv, bool dryRun,
                                                    bool skipInvalid);
QCoro::Task<QList<PhonebookFeed>> listFeeds(std::shared_ptr<core::ApiClient> api);
// The created feed's path.
QCoro::Task<QString> createFeed(std::shared_ptr<core::ApiClient> api, QString name, QString vendor);
QCoro::Task<void> deleteFeed(std::shared_ptr<core::ApiClient> api, QString id);

struct FeedRow {
  QString id;
  QString name;
  QString vendor;
  int fetchCount = 0;
  bool fetched = false;
  bool operator==(const FeedRow&) const = default;
};

class PhonebookToolsState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* feeds READ feedsObject CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)
  Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed)
  Q_PROPERTY(bool feedsLoading READ feedsLoading NOTIFY changed)
  Q_PROPERTY(bool feedsFailed READ feedsFailed NOTIFY changed)
  Q_PROPERTY(int feedCount READ feedCount NOTIFY changed)
  Q_PROPERTY(QString exportedTo READ exportedTo NOTIFY changed)
  // The colleague list saved as the recipients file, where the user chose.
  Q_PROPERTY(bool colleaguesSaving READ colleaguesSaving NOTIFY changed)
  Q_PROPERTY(QString colleaguesSavedTo READ colleaguesSavedTo NOTIFY changed)
  Q_PROPERTY(bool colleaguesFailed READ colleaguesFailed NOTIFY changed)
  Q_PROPERTY(bool feedSaving READ feedSaving NOTIFY changed)
  Q_PROPERTY(bool feedFailed READ feedFailed NOTIFY changed)
  // The CSV import: its preview and the counts of the last one applied.
  Q_PROPERTY(tarn::contacts::PhonebookCsvImport* csvImport READ csvImport CONSTANT)

 public:
  explicit PhonebookToolsState(QObject* parent = nullptr);
  ~PhonebookToolsState() override;
  platform::KeyedListModel<FeedRow>& feeds() { return *feeds_; }
  QObject* feedsObject() { return feeds_.get(); }
  bool busy() const { return busy_; }
  QString problemKey() const { return problem_ ? phonebookProblemText(*problem_) : QString(); }
  bool unavailable() const { return unavailable_ || refusedRight_; }
  bool feedsLoading() const { return feedsLoading_; }
  bool feedsFailed() const { return feedsFailed_; }
  int feedCount() const { return feeds_->size(); }
  QString exportedTo() const { return exportedTo_; }
  bool colleaguesSaving() const { return colleaguesSaving_; }
  QString colleaguesSavedTo() const { return colleaguesSavedTo_; }
  bool colleaguesFailed() const { return colleaguesFailed_; }
  bool feedSaving() const { return feedSaving_; }
  bool feedFailed() const { return feedFailed_; }
  PhonebookCsvImport* csvImport() const { return csvImport_; }

  Q_INVOKABLE void start();
  // The export, written to the file the user chose (a local file address).
  Q_INVOKABLE void exportTo(const QUrl& file);
  // The colleagues (loaded first when the list has none yet) written to the chosen file;
  // nothing is written when none could be read.
  Q_INVOKABLE void exportColleaguesTo(const QUrl& file);
  // The colleagues' names and the titles of the rooms that are not direct chats, written to the
  // chosen file as the people file (no picture files go with a single file); nothing is written
  // when either could not be read.
  Q_INVOKABLE void exportPeopleTo(const QUrl& file);
  Q_INVOKABLE void addFeed(const QString& name, const QString& vendor);
  Q_INVOKABLE void revokeFeed(const QString& id);

  // The tools' one server action at a time: busy while it runs, its problem shown after it.
  QCoro::Task<void> runAction(std::function<QCoro::Task<void>(std::shared_ptr<core::ApiClient>)> action);

 signals:
  void changed();
  // A new feed's address, to show the user (the only place it appears).
  void feedCreated(const QString& path);

 private:
  QCoro::Task<void> loadFeeds();
  // The bytes of a file made of the colleagues; none: nothing is written.
  using ExportBytes =
      std::function<QCoro::Task<std::optional<QByteArray>>(platform::ProviderContainer&, QList<DirectoryEntry>)>;
  // The colleague list's and the people file's one road: the colleagues (loaded first when the
  // list has none yet), the file made of them, written where the user chose.
  QCoro::Task<void> saveExport(QString path, ExportBytes bytesOf);

  std::unique_ptr<platform::KeyedListModel<FeedRow>> feeds_;
  bool busy_ = false;
  std::optional<PhonebookProblem> problem_;
  bool unavailable_ = false;
  bool refusedRight_ = false;
  bool feedsLoading_ = true;
  bool feedsFailed_ = false;
  QString exportedTo_;
  bool colleaguesSaving_ = false;
  QString colleaguesSavedTo_;
  bool colleaguesFailed_ = false;
  bool feedSaving_ = false;
  bool feedFailed_ = false;
  PhonebookCsvImport* csvImport_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::contacts
