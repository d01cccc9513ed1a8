/*
 * Keeps a JSON list of named people on disk in step with the people index. Listeners set up in the
 * constructor drive it: an index change starts a delayed write, while an account switch or a
 * sign-out cancels the timer and deletes the file. write() reads index, sign-in state and folder
 * from the container only when the timer fires, so it acts on what holds then and not on what held
 * when it was scheduled.
 */
#include "app/call/lines/recipients_export.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/offline/blob_store.h"
#include "app/core/support/clock_providers.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>

#include <algorithm>

namespace tarn::call {

QList<contacts::ExportPerson> recipientsOfIndex(const contacts::DirectoryIndex& index) {
  QList<contacts::ExportPerson> people;
  people.reserve(index.names.size());
  for (auto it = index.names.cbegin(); it != index.names.cend(); ++it)
    people.append({it.key(), it.value(), index.numbers.value(it.key())});
  // Equal names fall back to the id, so the order does not depend on how the index iterates.
  std::sort(people.begin(), people.end(), [](const contacts::ExportPerson& a, const contacts::ExportPerson& b) {
    const int byName = QString::localeAwareCompare(a.name, b.name);
    return byName != 0 ? byName < 0 : a.id < b.id;
  });
  return people;
}

std::optional<QString> recipientsFilePath(const std::optional<QString>& folder) {
  if (!folder || folder->isEmpty()) return std::nullopt;
  return *folder + QStringLiteral("/recipients.json");
}

namespace {
// False for an empty index and for one whose names are all blank; such an index neither starts the
// timer nor replaces a file already written.
bool hasNames(const contacts::DirectoryIndex& index) {
  return std::any_of(index.names.cbegin(), index.names.cend(), [](const QString& n) { return !n.isEmpty(); });
}
}  // namespace

RecipientsExporter::RecipientsExporter(platform::Ref& ref)
    : container_(&ref.container()), timers_(ref.read(core::timersProvider)) {
  // With the export off no listener is registered, so the timer never starts and operationsRun_
  // stays 0.
  if (!ref.read(contacts::recipientsExportEnabledProvider)) return;
  ref.listen(contacts::directoryIndexProvider, [this](const contacts::DirectoryIndex& index) {
    if (hasNames(index)) writeLater();
  });
  ref.listen(core::activeAccountIdProvider,
             [this](const std::optional<QString>* previous, const std::optional<QString>& next) {
               // Only leaving a known account counts: "a" to "b" or "a" to none goes on, none to
               // "a" stops here and keeps the file.
               if (!previous || !previous->has_value() || *previous == next) return;
               // The index may still hold the old account's people after the switch. write()
               // compares against this copy and skips while the two are equal.
               indexAtSwitch_ = container_->read(contacts::directoryIndexProvider);
               pending_.cancel();
               removeFile();
             });
  ref.listen(auth::authStateProvider, [this](const auth::AuthState* previous, const auth::AuthState& next) {
    if (!previous || !auth::isSignedIn(*previous) || auth::isSignedIn(next)) return;
    pending_.cancel();
    removeFile();
  });
}

void RecipientsExporter::writeLater() {
  pending_ = timers_->singleShot(kRecipientsExportDelay, [this] { write(); });
}

// Both file steps are synchronous, so they run in the order asked and never overlap.
void RecipientsExporter::write() {
  const contacts::DirectoryIndex index = container_->read(contacts::directoryIndexProvider);
  if (!hasNames(index) || (indexAtSwitch_ && *indexAtSwitch_ == index)) return;
  const auth::AuthState auth = container_->read(auth::authStateProvider);
  const auto* signedIn = std::get_if<auth::AuthSignedIn>(&auth);
  // A device-only sign-in writes nothing, just like being signed out.
  if (!signedIn || signedIn->deviceOnly) return;
  const std::optional<QString> path = recipientsFilePath(container_->read(contacts::sharedExportFolderProvider));
  if (!path) return;
  ++operationsRun_;
  const QByteArray payload =
      QJsonDocument(contacts::buildRecipientsJson(recipientsOfIndex(index))).toJson(QJsonDocument::Compact);
  // The folder is created first because the write needs it. If mkpath fails the write is not
  // tried, and one warning covers both cases.
  if (!QDir().mkpath(QFileInfo(*path).absolutePath()) || !core::writeFileAtomically(*path, payload))
    qWarning() << "[phone] the recipients file could not be written";
}

void RecipientsExporter::removeFile() {
  const std::optional<QString> path = recipientsFilePath(container_->read(contacts::sharedExportFolderProvider));
  if (!path) return;
  ++operationsRun_;
  // A file that is already absent is no failure, so only a refused removal is logged.
  if (QFile::exists(*path) && !QFile::remove(*path)) qWarning() << "[phone] the recipients file could not be removed";
}

const platform::Provider<std::shared_ptr<RecipientsExporter>> recipientsExporterProvider(
    QStringLiteral("recipientsExporterProvider"),
    [](platform::Ref& ref) { return std::make_shared<RecipientsExporter>(ref); });

}  // namespace tarn::call
