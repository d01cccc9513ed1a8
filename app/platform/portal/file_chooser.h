#pragma once
// "Save as" through the desktop portal's file chooser (org.freedesktop.portal.FileChooser):
// the system's own dialog names the file, and the answer is where the user chose to save.

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>

#include <QCoro/QCoroTask>

namespace tarn::platform::portal {

// Whether the session bus has a portal with a file chooser.
bool fileChooserOffered();

enum class SaveOutcome { chosen, cancelled, failed };

struct SaveChoice {
  SaveOutcome outcome = SaveOutcome::failed;
  QUrl file;      // a local file, when chosen
  QString error;  // why, when failed
};

// SaveFile with the title, the proposed name and the folder it starts in. Only a local file is
// taken as a choice; any other answer is a failure. Never throws.
QCoro::Task<SaveChoice> chooseSaveFile(QDBusConnection bus, QString title, QString currentName, QString folder);

}  // namespace tarn::platform::portal
