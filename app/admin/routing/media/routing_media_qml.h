/*
 * Gives the state classes a thin subclass each that carries the QML registration, so the macros
 * stay out of the state header. A wrapper adds only a constructor and takes its base's name in
 * QML: MediaTabStateQml is written there as MediaTabState. MediaListState has pure virtual methods
 * and gets no wrapper of its own.
 */
#pragma once
// The media tab's states as QML types.
#include "app/admin/routing/media/routing_media_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class MediaTabStateQml : public MediaTabState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MediaTabState)
 public:
  explicit MediaTabStateQml(QObject* parent = nullptr) : MediaTabState(parent) {}
};

class MailboxListStateQml : public MailboxListState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MailboxListState)
 public:
  explicit MailboxListStateQml(QObject* parent = nullptr) : MailboxListState(parent) {}
};

class VoicemailAdminListStateQml : public VoicemailAdminListState {
  Q_OBJECT
  QML_NAMED_ELEMENT(VoicemailAdminListState)
 public:
  explicit VoicemailAdminListStateQml(QObject* parent = nullptr) : VoicemailAdminListState(parent) {}
};

class AdminRecordingsListStateQml : public AdminRecordingsListState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminRecordingsListState)
 public:
  explicit AdminRecordingsListStateQml(QObject* parent = nullptr) : AdminRecordingsListState(parent) {}
};

}  // namespace tarn::admin
