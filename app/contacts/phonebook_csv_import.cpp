/*
 * An import takes two requests: picking a file sends its text as a dry run, and the user's answer
 * to the preview sends that same text for real. Between them the report and the text are held
 * together and dropped together. Both requests run through the tools' runAction and are refused
 * while the tools are busy. Each coroutine holds a shared flag and checks it after waiting, before
 * it writes to this object.
 */
#include "app/contacts/phonebook_csv_import.h"

#include "app/contacts/phonebook_tools.h"
#include "app/platform/async/detach.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QVariantMap>

#include <algorithm>

namespace tarn::contacts {

PhonebookCsvImport::PhonebookCsvImport(PhonebookToolsState& tools) : QObject(&tools), tools_(tools) {}

PhonebookCsvImport::~PhonebookCsvImport() { *alive_ = false; }

QVariantList PhonebookCsvImport::previewErrors() const {
  QVariantList out;
  if (!preview_ || preview_->failed <= 0) return out;
  // An empty list is returned earlier when no row failed, whatever the report lists. The bound
  // also covers a report with fewer than five errors.
  for (qsizetype i = 0; i < std::min<qsizetype>(5, preview_->errors.size()); ++i)
    out.append(QVariantMap{{QStringLiteral("row"), preview_->errors[i].row},
                           {QStringLiteral("reasonKey"), importErrorReasonKey(preview_->errors[i].code)}});
  return out;
}

// With 3 created and 0 failed the answer is "all"; with 3 created and 2 failed, "validRows". With
// 9 unchanged and nothing created or updated there is nothing to apply, so it is empty.
QString PhonebookCsvImport::previewApply() const {
  if (!preview_ || preview_->created + preview_->updated <= 0) return {};
  return preview_->failed == 0 ? QStringLiteral("all") : QStringLiteral("validRows");
}

void PhonebookCsvImport::importFrom(const QUrl& file) {
  if (tools_.busy() || !file.isLocalFile()) return;
  const QString path = file.toLocalFile();
  PhonebookCsvImport* self = this;
  const std::shared_ptr<bool> alive = alive_;
  // The earlier preview goes before the new file is checked, so a rejected file leaves no older
  // preview to confirm by mistake.
  preview_.reset();
  previewText_.clear();
  platform::detach(tools_.runAction([path, self, alive](std::shared_ptr<core::ApiClient> api) -> QCoro::Task<void> {
    QFile picked(path);
    // The size first, so a huge file is never read whole.
    if (picked.size() > kMaxCsvBytes) throw PhonebookToolError(PhonebookProblem::invalid);
    if (!picked.open(QIODevice::ReadOnly)) throw PhonebookToolError(PhonebookProblem::generic);
    // The read is capped as well, so a file that grew after the size check still cannot fill
    // memory.
    const std::optional<QString> text = decodeCsvBytes(picked.read(kMaxCsvBytes + 1));
    if (!text || !isCsvFileName(QFileInfo(path).fileName())) throw PhonebookToolError(PhonebookProblem::invalid);
    // The two flags are dry run and skip invalid rows. Skipping them lets the preview count what
    // the valid rows would do even when others fail.
    QCoro::Task<PhonebookImportReport> trying = importCompanyCsv(api, *text, true, true);
    const PhonebookImportReport preview = co_await std::move(trying);
    if (!*alive) co_return;
    // The text is kept, not the path: what gets applied is what was previewed, even if the file on
    // disk changes meanwhile.
    self->previewText_ = *text;
    self->preview_ = preview;
  }),
                   QStringLiteral("[phonebook] import"));
}

void PhonebookCsvImport::answerPreview(const QString& choice) {
  if (!preview_) return;
  // Both values are copied before the reset, since previewApply reads the preview and would return
  // an empty string afterwards. Clearing first also means that a second answer finds no preview
  // and does nothing.
  const QString apply = previewApply();
  const QString text = previewText_;
  preview_.reset();
  previewText_.clear();
  emit tools_.changed();
  // Only the action the preview offered is taken; anything else cancels without a request.
  if (choice == QStringLiteral("cancel") || apply.isEmpty() || choice != apply || tools_.busy()) return;
  const bool skipInvalid = choice == QStringLiteral("validRows");
  PhonebookCsvImport* self = this;
  const std::shared_ptr<bool> alive = alive_;
  platform::detach(
      tools_.runAction([text, skipInvalid, self, alive](std::shared_ptr<core::ApiClient> api) -> QCoro::Task<void> {
        QCoro::Task<PhonebookImportReport> importing = importCompanyCsv(api, text, false, skipInvalid);
        const PhonebookImportReport report = co_await std::move(importing);
        // The import has been applied by now whether or not this object still exists; only its
        // counts are dropped.
        if (*alive) self->lastImport_ = report;
      }),
      QStringLiteral("[phonebook] import"));
}

}  // namespace tarn::contacts
