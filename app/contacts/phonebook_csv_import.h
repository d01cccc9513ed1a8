#pragma once
// PhonebookCsvImport: the company phonebook's CSV import on the tools page (tools.csvImport in
// QML): the picked file checked and sent as a dry run, its preview waiting for the user's
// choice, and the counts of the import that was applied. It runs through the tools' one action
// at a time, so the tools' busy and problem tell its progress and its failure.
// Threading: event loop only.

#include "app/contacts/phonebook_import.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>

namespace tarn::contacts {

class PhonebookToolsState;

class PhonebookCsvImport : public QObject {
  Q_OBJECT
  // The dry run waiting for the user's choice.
  Q_PROPERTY(bool previewShown READ previewShown NOTIFY changed)
  Q_PROPERTY(int previewTotal READ previewTotal NOTIFY changed)
  Q_PROPERTY(int previewCreated READ previewCreated NOTIFY changed)
  Q_PROPERTY(int previewUpdated READ previewUpdated NOTIFY changed)
  Q_PROPERTY(int previewUnchanged READ previewUnchanged NOTIFY changed)
  Q_PROPERTY(int previewFailed READ previewFailed NOTIFY changed)
  // The first five errors: {"row": int, "reasonKey": text}.
  Q_PROPERTY(QVariantList previewErrors READ previewErrors NOTIFY changed)
  // Which apply action the preview offers: "all", "validRows" or "" (only cancel).
  Q_PROPERTY(QString previewApply READ previewApply NOTIFY changed)
  Q_PROPERTY(bool imported READ imported NOTIFY changed)
  Q_PROPERTY(int importedCreated READ importedCreated NOTIFY changed)
  Q_PROPERTY(int importedUpdated READ importedUpdated NOTIFY changed)
  Q_PROPERTY(int importedFailed READ importedFailed NOTIFY changed)

 public:
  explicit PhonebookCsvImport(PhonebookToolsState& tools);
  ~PhonebookCsvImport() override;

  bool previewShown() const { return preview_.has_value(); }
  int previewTotal() const { return preview_ ? preview_->total : 0; }
  int previewCreated() const { return preview_ ? preview_->created : 0; }
  int previewUpdated() const { return preview_ ? preview_->updated : 0; }
  int previewUnchanged() const { return preview_ ? preview_->unchanged : 0; }
  int previewFailed() const { return preview_ ? preview_->failed : 0; }
  QVariantList previewErrors() const;
  QString previewApply() const;
  bool imported() const { return lastImport_.has_value(); }
  int importedCreated() const { return lastImport_ ? lastImport_->created : 0; }
  int importedUpdated() const { return lastImport_ ? lastImport_->updated : 0; }
  int importedFailed() const { return lastImport_ ? lastImport_->failed : 0; }

  // The picked file (a local file address): checked, then sent as a dry run for the preview.
  Q_INVOKABLE void importFrom(const QUrl& file);
  // The preview's answer: "all", "validRows" or "cancel".
  Q_INVOKABLE void answerPreview(const QString& choice);

  // Another action of the tools began: the last import's counts go.
  void forgetImported() { lastImport_.reset(); }
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  PhonebookToolsState& tools_;
  std::optional<PhonebookImportReport> preview_;
  QString previewText_;
  std::optional<PhonebookImportReport> lastImport_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::contacts
