/*
 * Registers the chat media state classes for QML and adds two helper objects. The wrappers that
 * derive from a state class add only its registration, under the base class's name without the Qml
 * suffix, while the behaviour stays in the base. The viewer's video and save parts are registered
 * through foreign gadgets, since MediaViewerState makes them itself. ChatLocationLinks and
 * ChatAttachMenu keep no state of their own: they turn the arguments of a call into lists and
 * texts through the plain C++ functions of the chat media code.
 */
#pragma once
// The chat media state objects as QML types.
#include "app/chat/media/attach_menu.h"
#include "app/chat/media/document_view.h"
#include "app/chat/media/live_location_view.h"
#include "app/chat/media/location_links.h"
#include "app/chat/media/media_viewer.h"
#include "app/chat/media/note_recorder.h"
#include "app/chat/media/shared_media.h"
#include "app/chat/media/transcript.h"
#include "app/chat/media/trim_editor.h"
#include "app/chat/media/video_note_player.h"
#include "app/chat/media/viewer_save.h"
#include "app/chat/media/viewer_video.h"
#include "app/chat/media/voice_hold.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

namespace tarn::chat::media {

// QML sees this class as NoteRecorder. Deriving keeps the macros for QML out of the base, so C++
// code can use the recorder without them.
class NoteRecorderQml : public NoteRecorder {
  Q_OBJECT
  QML_NAMED_ELEMENT(NoteRecorder)
 public:
  // QML creates an element without arguments, so the parent needs its default here and in the
  // other creatable types.
  explicit NoteRecorderQml(QObject* parent = nullptr) : NoteRecorder(parent) {}
};

class VideoNotePlayerStateQml : public VideoNotePlayerState {
  Q_OBJECT
  QML_NAMED_ELEMENT(VideoNotePlayerState)
 public:
  explicit VideoNotePlayerStateQml(QObject* parent = nullptr) : VideoNotePlayerState(parent) {}
};

// Its video and saving properties have the two types registered below; QML needs those
// registrations to know the types.
class MediaViewerStateQml : public MediaViewerState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MediaViewerState)
 public:
  explicit MediaViewerStateQml(QObject* parent = nullptr) : MediaViewerState(parent) {}
};

// QML_FOREIGN registers ViewerVideo itself, not this struct, which carries just the macros. The
// object belongs to a viewer and is built with a reference to it, so QML may use it but not create
// one.
struct ViewerVideoForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::media::ViewerVideo)
  QML_NAMED_ELEMENT(ViewerVideo)
  QML_UNCREATABLE("given by the media viewer")
};

struct ViewerSaveForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::media::ViewerSave)
  QML_NAMED_ELEMENT(ViewerSave)
  QML_UNCREATABLE("given by the media viewer")
};

class DocumentViewStateQml : public DocumentViewState {
  Q_OBJECT
  QML_NAMED_ELEMENT(DocumentViewState)
 public:
  explicit DocumentViewStateQml(QObject* parent = nullptr) : DocumentViewState(parent) {}
};

class TranscriptViewStateQml : public TranscriptViewState {
  Q_OBJECT
  QML_NAMED_ELEMENT(TranscriptViewState)
 public:
  explicit TranscriptViewStateQml(QObject* parent = nullptr) : TranscriptViewState(parent) {}
};

class TrimEditorStateQml : public TrimEditorState {
  Q_OBJECT
  QML_NAMED_ELEMENT(TrimEditorState)
 public:
  explicit TrimEditorStateQml(QObject* parent = nullptr) : TrimEditorState(parent) {}
};

class MediaSendToolsQml : public MediaSendTools {
  Q_OBJECT
  QML_NAMED_ELEMENT(MediaSendTools)
 public:
  explicit MediaSendToolsQml(QObject* parent = nullptr) : MediaSendTools(parent) {}
};

class SharedMediaStateQml : public SharedMediaState {
  Q_OBJECT
  QML_NAMED_ELEMENT(SharedMediaState)
 public:
  explicit SharedMediaStateQml(QObject* parent = nullptr) : SharedMediaState(parent) {}
};

// The links and texts of a shared place, for the location tile and its full view.
class ChatLocationLinks : public QObject {
  Q_OBJECT
  QML_ELEMENT
 public:
  explicit ChatLocationLinks(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE QStringList placeLinks(double lat, double lon, const QString& label) const {
    // mapLinks trims the label, so one of blanks alone falls back to the coordinates as search
    // text.
    return mapLinks(locationOf(lat, lon, label));
  }
  // Directions go by coordinates only, so no label is passed.
  Q_INVOKABLE QStringList directions(double lat, double lon) const { return directionsLinks(locationOf(lat, lon, {})); }
  // The same trimming as displayLabel, for a caller that has the text but no ChatLocation.
  Q_INVOKABLE QString label(const QString& label) const { return label.trimmed(); }
  Q_INVOKABLE QString coordinates(double lat, double lon) const {
    return formatCoordinate(lat) + QStringLiteral(", ") + formatCoordinate(lon);
  }
  // Five decimals: the map picker's centre.
  Q_INVOKABLE QString centreCoordinates(double lat, double lon) const { return centreCoordinatesText(lat, lon); }

 private:
  // An empty label leaves the optional unset.
  static ChatLocation locationOf(double lat, double lon, const QString& label) {
    ChatLocation l;
    l.lat = lat;
    l.lon = lon;
    if (!label.isEmpty()) l.label = label;
    return l;
  }
};

// The composer's attach sheet: the items this host can carry out (photos and videos, files, a Drive file, a place,
// a contact),
// in the sheet's order, as {key, label}.
class ChatAttachMenu : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList galleryFilters READ galleryFilters CONSTANT)
 public:
  explicit ChatAttachMenu(QObject* parent = nullptr) : QObject(parent) {}
  // Gathers the state of the room and composer into AttachMenuInputs, lets attachMenuItems choose
  // and order the entries, then keeps those with a key listed below. By default no Drive file is
  // offered and AI drafts are off, so a caller has to ask for either.
  Q_INVOKABLE QVariantList items(bool encrypted, bool group, const QString& composerText, bool hasMessages,
                                 bool driveOffered = false, bool aiOff = true) const {
    AttachMenuInputs in;
    in.encrypted = encrypted;
    // A Drive card carries the file's name and link in the clear.
    in.driveAvailable = driveOffered && !encrypted;
    in.aiDraftsOff = aiOff;
    in.group = group;
    // Blank text does not count. The limit is in UTF-8 bytes of the untrimmed text, not in
    // characters: 40,000 letters of two bytes each make 80,000 bytes and are over it.
    in.sendableText = !composerText.trimmed().isEmpty() && composerText.toUtf8().size() <= 65536;
    in.hasMessages = hasMessages;
    QVariantList out;
    // An entry with another key is dropped even if attachMenuItems returns it. A new kind of entry
    // therefore needs its key added here as well as a handler in the sheet.
    for (const AttachItem& item : attachMenuItems(in))
      if (item.key == u"gallery" || item.key == u"file" || item.key == u"drive" || item.key == u"location" ||
          item.key == u"contact" || item.key == u"ai-draft")
        out.append(QVariantMap{{QStringLiteral("key"), item.key}, {QStringLiteral("label"), item.label}});
    return out;
  }
  QStringList galleryFilters() const { return galleryNameFilters(); }
};

class VoiceHoldStateQml : public VoiceHoldState {
  Q_OBJECT
  QML_NAMED_ELEMENT(VoiceHoldState)
 public:
  explicit VoiceHoldStateQml(QObject* parent = nullptr) : VoiceHoldState(parent) {}
};

class DocumentMenuStateQml : public DocumentMenuState {
  Q_OBJECT
  QML_NAMED_ELEMENT(DocumentMenuState)
 public:
  explicit DocumentMenuStateQml(QObject* parent = nullptr) : DocumentMenuState(parent) {}
};

class LiveLocationStateQml : public LiveLocationState {
  Q_OBJECT
  QML_NAMED_ELEMENT(LiveLocationState)
 public:
  explicit LiveLocationStateQml(QObject* parent = nullptr) : LiveLocationState(parent) {}
};

class MapOnlineStateQml : public MapOnlineState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MapOnlineState)
 public:
  explicit MapOnlineStateQml(QObject* parent = nullptr) : MapOnlineState(parent) {}
};

}  // namespace tarn::chat::media
