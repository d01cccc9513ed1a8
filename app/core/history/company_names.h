#pragma once
// Names of callers from the company phone book, found on demand. The calls list hands over the
// numbers it could not name; each digit form of a number (see companyLookupForms) is asked for
// once per account epoch, up to 50 forms a request (filter "number:in:"), and the state is the
// index of every contact found so far. A refusal (403) stops the lookups until the next epoch;
// any other failure forgets that batch, so that a later request asks for it again.
// Threading: event loop only.

#include "app/core/directory/phonebook.h"
#include "app/core/history/caller_names.h"
#include "app/platform/state/provider.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <utility>

namespace tarn::core {
class ApiClient;
}

namespace tarn::recents {

// The number's digits (none with fewer than 3); with 10 digits or more also the digits without
// their first 1, 2 and 3, as long as 7 remain (a country or trunk prefix the book may not hold).
QStringList companyLookupForms(const QString& number);

// Each contact's phone and mobile with its name (the display name, else first and last name).
QList<std::pair<QString, QString>> contactNamePairs(const QList<contacts::BookContact>& found);

// GET /api/v1/phonebook?filter=number:in:<forms joined by ","> — failures as ContactError.
QCoro::Task<QList<contacts::BookContact>> findCompanyContacts(std::shared_ptr<core::ApiClient> api, QStringList forms);

class CompanyNameLookup final : public platform::Notifier<CallerNameIndex> {
 public:
  CallerNameIndex build(platform::Ref& ref) override;
  // Queues the forms of these numbers that were not asked for before and starts a lookup in a
  // later turn when none is scheduled. Nothing without a user session or after a refusal.
  void request(const QStringList& numbers);
  bool forbidden() const { return forbidden_; }

 private:
  QCoro::Task<void> run(int generation);

  std::shared_ptr<core::ApiClient> api_;
  bool user_ = false;
  int generation_ = 0;  // one per build: a lookup of an earlier account ends
  QSet<QString> requested_;
  QStringList queue_;
  QList<contacts::BookContact> found_;
  bool scheduled_ = false;
  bool forbidden_ = false;
};

// Empty again on every account epoch.
extern const platform::NotifierProvider<CompanyNameLookup> companyNameLookupProvider;

}  // namespace tarn::recents
