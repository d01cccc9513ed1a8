#pragma once
// Blocking a saved contact's number from the contact's page: the blocklist's own sheet, filled in
// for the number with the contact as its source. A stored rule makes the blocklist read again.
// It is the blocklist's (a type of Tarn.Recents beside the sheet); the contact pages reach it
// through ContactBlockSheet.qml, which they open by name.
// Threading: event loop only.

#include "app/platform/state/view_model.h"
#include "app/recents/call_block_form.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

namespace tarn::contacts {

class ContactBlockState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(tarn::recents::CallBlockForm* form READ form CONSTANT)

 public:
  explicit ContactBlockState(QObject* parent = nullptr);
  ~ContactBlockState() override;

  recents::CallBlockForm* form() const { return form_; }
  // Fills the form for this number; false (and the form untouched) for a blank number.
  Q_INVOKABLE bool begin(const QString& number);

 private:
  recents::CallBlockForm* form_ = nullptr;
};

}  // namespace tarn::contacts
