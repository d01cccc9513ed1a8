#pragma once
// The recipients file ("recipients.json": the colleagues with their numbers) kept in the folder
// the host shares with its own extensions, while the host turns the export on. The file is
// written 2 s after the people index last changed (and has a name), and removed when the
// account changes or the user signs out; after a switch the old account's index is never
// written again. Writes and removals run in the order they were asked and never overlap; a
// failing one is logged and the next runs. This Linux host shares no folder and keeps the
// export off, so here the exporter only looks at its switch and does nothing.
// Threading: event loop only.

#include "app/core/directory/directory_index.h"
#include "app/core/directory/people_exports.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarn::call {

inline constexpr platform::Millis kRecipientsExportDelay{2000};

// The index's people, by name (then id), with their numbers.
QList<contacts::ExportPerson> recipientsOfIndex(const contacts::DirectoryIndex& index);
// "<folder>/recipients.json"; none without a folder.
std::optional<QString> recipientsFilePath(const std::optional<QString>& folder);

class RecipientsExporter {
 public:
  explicit RecipientsExporter(platform::Ref& ref);
  // File operations done since creation (writes and removals that ran, failed or not).
  int operationsRun() const { return operationsRun_; }

 private:
  void writeLater();
  void removeFile();
  void write();

  platform::ProviderContainer* container_;
  platform::TimerService* timers_;
  platform::Timer pending_;
  std::optional<contacts::DirectoryIndex> indexAtSwitch_;
  int operationsRun_ = 0;
};

extern const platform::Provider<std::shared_ptr<RecipientsExporter>> recipientsExporterProvider;

}  // namespace tarn::call
