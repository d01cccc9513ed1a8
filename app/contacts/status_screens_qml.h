/*
 * Makes six state classes creatable from QML. Each subclass adds no state or behaviour: it carries
 * the registration macros and passes the parent on, so the base class can be used without QML. The
 * element name is that of the base, without the Qml suffix, and QML code must use that name.
 */
#pragma once
// The state objects of the user's own status pages as QML types.
#include "app/contacts/avatar_crop.h"
#include "app/contacts/device_dnd_section.h"
#include "app/contacts/me_header.h"
#include "app/contacts/status_screens.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::contacts {

class MyStatusPanelStateQml : public MyStatusPanelState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MyStatusPanelState)
 public:
  // QML creates an element through a constructor callable without arguments, so the parent needs
  // its default here and in the classes below.
  explicit MyStatusPanelStateQml(QObject* parent = nullptr) : MyStatusPanelState(parent) {}
};

class StatusEditorStateQml : public StatusEditorState {
  Q_OBJECT
  QML_NAMED_ELEMENT(StatusEditorState)
 public:
  explicit StatusEditorStateQml(QObject* parent = nullptr) : StatusEditorState(parent) {}
};

class DeviceDndSectionStateQml : public DeviceDndSectionState {
  Q_OBJECT
  QML_NAMED_ELEMENT(DeviceDndSectionState)
 public:
  explicit DeviceDndSectionStateQml(QObject* parent = nullptr) : DeviceDndSectionState(parent) {}
};

class PresencePrivacyStateQml : public PresencePrivacyState {
  Q_OBJECT
  QML_NAMED_ELEMENT(PresencePrivacyState)
 public:
  explicit PresencePrivacyStateQml(QObject* parent = nullptr) : PresencePrivacyState(parent) {}
};

class MyProfileHeaderStateQml : public MyProfileHeaderState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MyProfileHeaderState)
 public:
  explicit MyProfileHeaderStateQml(QObject* parent = nullptr) : MyProfileHeaderState(parent) {}
};

class AvatarCropStateQml : public AvatarCropState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AvatarCropState)
 public:
  explicit AvatarCropStateQml(QObject* parent = nullptr) : AvatarCropState(parent) {}
};

}  // namespace tarn::contacts
