#pragma once
// Contacts found in the company's connected integrations (a CRM, say) for a people search.
//
//   searchCrmContacts   POST /api/v1/integrations/crm/search  {"limit": 10, "query": q}
//                       -> {"results": [{integration_id, integration_name, error?, contacts}]}
// externalContactSearchProvider(q) asks once per trimmed query while someone watches it (fewer
// than 2 characters: no request), waits at most 5 s and never fails: any failure of the whole
// search is the empty result, which shows nothing. One integration's failure arrives as its
// "error" and is named; its contacts, if any, still count.
// ExternalContactsState is the section under the people search: the hits as rows (each with its
// call button when it has a number), one line per failed integration, and a line when every
// integration answered with nobody. Threading: event loop only.

#include "app/contacts/contact_screens.h"
#include "app/core/records/record.h"
#include "app/platform/async/clock.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::core {
class ApiClient;
}

namespace tarn::contacts {

#define TARN_CRM_CONTACT(F)                      \
  F(QString, company, "company")                 \
  F(QList<QString>, dialNumbers, "dial_numbers") \
  F(QString, email, "email")                     \
  F(QString, id, "id")                           \
  F(QString, name, "name")                       \
  F(QList<QString>, phones, "phones")            \
  F(QString, url, "url")
struct CrmContact {
  TARN_RECORD(CrmContact, TARN_CRM_CONTACT)
  TARN_RECORD_JSON(CrmContact)
};

#define TARN_CRM_SOURCE_RESULT(F)             \
  F(QList<CrmContact>, contacts, "contacts")  \
  F(std::optional<QString>, error, "error")   \
  F(QString, integrationId, "integration_id") \
  F(QString, integrationName, "integration_name")
struct CrmSourceResult {
  TARN_RECORD(CrmSourceResult, TARN_CRM_SOURCE_RESULT)
  TARN_RECORD_JSON(CrmSourceResult)
};

#define TARN_CRM_SEARCH_REPLY(F) F(QList<CrmSourceResult>, results, "results")
struct CrmSearchReply {
  TARN_RECORD(CrmSearchReply, TARN_CRM_SEARCH_REPLY)
  TARN_RECORD_JSON(CrmSearchReply)
};

struct ExternalMatch {
  QString id, name, company;
  QStringList numbers;
  QString source;  // the integration's name
  bool operator==(const ExternalMatch&) const = default;
};

struct ExternalSearchResult {
  QList<ExternalMatch> matches;
  QStringList failedSources;
  int sourceCount = 0;
  bool operator==(const ExternalSearchResult&) const = default;
};

// The request body: {"limit": 10, "query": the trimmed text}.
QJsonObject externalContactQuery(const QString& query);
// At least 2 characters once trimmed.
bool isExternalQuery(const QString& text);
ExternalSearchResult flattenCrmResults(const CrmSearchReply& reply);
// Raises the HTTP client's failure as it came.
QCoro::Task<CrmSearchReply> searchCrmContacts(std::shared_ptr<core::ApiClient> api, QString query);

// Keyed by the trimmed query; auto-disposed when nobody watches the key.
extern const platform::Family<QString, platform::FutureProvider<ExternalSearchResult>> externalContactSearchProvider;

// Subtitle: the company (when not empty), the first number (when any), the integration's name.
ExternalRow externalRow(const ExternalMatch& match);

class ExternalContactsState : public platform::ViewModel {
  Q_OBJECT
  // The search as typed; it is asked for 300 ms after the last change (at once when cleared).
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(bool active READ active NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QStringList failedSources READ failedSources NOTIFY changed)
  Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)

 public:
  explicit ExternalContactsState(QObject* parent = nullptr);
  ~ExternalContactsState() override;

  QString query() const { return query_; }
  void setQuery(const QString& text);
  platform::KeyedListModel<ExternalRow>& rows() { return *rows_; }
  QObject* rowsObject() { return rows_.get(); }
  bool active() const { return isExternalQuery(applied_); }
  bool loading() const { return loading_; }
  QStringList failedSources() const { return result_.failedSources; }
  // Every integration answered, none failed, nobody was found.
  bool nothingFound() const {
    return result_.matches.isEmpty() && result_.failedSources.isEmpty() && result_.sourceCount > 0;
  }
  int count() const { return rows_->size(); }

  // Dials the first number of the hit with this row key.
  Q_INVOKABLE void call(const QString& key);

 signals:
  void queryChanged();
  void changed();

 private:
  void apply();
  void show(const ExternalSearchResult& result, bool loading);

  QString query_;
  QString applied_;         // trimmed
  platform::Timer settle_;  // the typing settles for 300 ms before a search
  std::unique_ptr<platform::KeyedListModel<ExternalRow>> rows_;
  ExternalSearchResult result_;
  bool loading_ = false;
  bool watching_ = false;
  platform::Subscription watch_;
};

}  // namespace tarn::contacts
