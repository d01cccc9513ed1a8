#pragma once
// The phonebook list, the contact page and the contact editor as QML types.
#include "app/contacts/contact_screens.h"
#include "app/contacts/phonebook_tools.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::contacts {

struct ContactPickForeign {
  Q_GADGET
  QML_FOREIGN(tarn::contacts::ContactPick)
  QML_VALUE_TYPE(contactPick)
};

struct ContactBookDeviceForeign {
  Q_GADGET
  QML_FOREIGN(tarn::contacts::ContactBookDevice)
  QML_NAMED_ELEMENT(ContactBookDevice)
  QML_UNCREATABLE("given by the book list")
};

class ContactBookListStateQml : public ContactBookListState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ContactBookListState)
 public:
  explicit ContactBookListStateQml(QObject* parent = nullptr) : ContactBookListState(parent) {}
};

class ContactEditorStateQml : public ContactEditorState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ContactEditorState)
 public:
  explicit ContactEditorStateQml(QObject* parent = nullptr) : ContactEditorState(parent) {}
};

class ContactPageStateQml : public ContactPageState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ContactPageState)
 public:
  explicit ContactPageStateQml(QObject* parent = nullptr) : ContactPageState(parent) {}
};

struct PhonebookCsvImportForeign {
  Q_GADGET
  QML_FOREIGN(tarn::contacts::PhonebookCsvImport)
  QML_NAMED_ELEMENT(PhonebookCsvImport)
  QML_UNCREATABLE("given by the phonebook tools")
};

class PhonebookToolsStateQml : public PhonebookToolsState {
  Q_OBJECT
  QML_NAMED_ELEMENT(PhonebookToolsState)
 public:
  explicit PhonebookToolsStateQml(QObject* parent = nullptr) : PhonebookToolsState(parent) {}
};

}  // namespace tarn::contacts
