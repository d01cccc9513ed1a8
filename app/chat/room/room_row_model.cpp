/*
 * Builds the keyed list model that carries RoomRow values to QML, pairing each role name with the
 * member that supplies its value. Plain fields go through listRole, while the row's optional parts
 * (quote, file, place) go through readRole, which calls an accessor. The waveform has its own
 * reader because its numbers must become a variant list.
 */
#include "app/chat/room/room_row_model.h"

#include <utility>

namespace tarn::chat {

namespace {

// A role read through one of the row's accessors (its rare parts).
template <typename R>
platform::ListRole<RoomRow> readRole(QByteArray name, R (RoomRow::*read)() const) {
  // The lambda keeps a copy of the member pointer and calls it on the row at each read.
  // QVariant::fromValue wraps whatever type the accessor returns, so R must be a type QVariant can
  // hold.
  return {std::move(name), [read](const RoomRow& r) { return QVariant::fromValue((r.*read)()); }};
}

}  // namespace

// The caller owns the model, and each call makes a separate one. The role names are plain strings
// matched at run time: renaming one here without the QML that reads it still compiles, and the
// delegate then finds no such role. RoomRow's senderId, dayOfKey and dayOfText have no role, so a
// delegate cannot read them through this model.
std::unique_ptr<platform::KeyedListModel<RoomRow>> newRoomRowModel() {
  using platform::listRole;
  // The model is created with new because make_unique cannot forward a braced role list. The first
  // argument returns the row's key, not its message id; buildRoomRows uses the id as the key when
  // it has no other for the message.
  return std::unique_ptr<platform::KeyedListModel<RoomRow>>(new platform::KeyedListModel<RoomRow>(
      [](const RoomRow& r) { return r.key; }, {listRole("rowKey", &RoomRow::key),
                                               listRole("messageId", &RoomRow::id),
                                               listRole("seq", &RoomRow::seq),
                                               listRole("text", &RoomRow::text),
                                               listRole("textKey", &RoomRow::textKey),
                                               listRole("senderName", &RoomRow::senderName),
                                               listRole("mine", &RoomRow::mine),
                                               listRole("time", &RoomRow::time),
                                               listRole("dayKey", &RoomRow::dayKey),
                                               listRole("dayText", &RoomRow::dayText),
                                               listRole("unreadDivider", &RoomRow::unreadDivider),
                                               listRole("delivery", &RoomRow::delivery),
                                               listRole("run", &RoomRow::run),
                                               listRole("edited", &RoomRow::edited),
                                               listRole("deleted", &RoomRow::deleted),
                                               listRole("encrypted", &RoomRow::encrypted),
                                               listRole("keyNotices", &RoomRow::keyNotices),
                                               listRole("keyNoticesAfter", &RoomRow::keyNoticesAfter),
                                               readRole("quoteId", &RoomRow::quoteId),
                                               readRole("quoteName", &RoomRow::quoteName),
                                               readRole("quoteText", &RoomRow::quoteText),
                                               readRole("quoteKey", &RoomRow::quoteKey),
                                               listRole("reactions", &RoomRow::reactions),
                                               listRole("myReactions", &RoomRow::myReactions),
                                               listRole("replyCount", &RoomRow::replyCount),
                                               listRole("mentionsMe", &RoomRow::mentionsMe),
                                               readRole("attachmentId", &RoomRow::attachmentId),
                                               readRole("attachmentKind", &RoomRow::attachmentKind),
                                               readRole("attachmentName", &RoomRow::attachmentName),
                                               listRole("highlighted", &RoomRow::highlighted),
                                               readRole("duration", &RoomRow::duration),
                                               listRole("heard", &RoomRow::heard),
                                               listRole("imageSource", &RoomRow::imageSource),
                                               listRole("bubble", &RoomRow::bubble),
                                               listRole("album", &RoomRow::album),
                                               readRole("transcript", &RoomRow::transcript),
                                               readRole("transcriptStatus", &RoomRow::transcriptStatus),
                                               readRole("hasLocation", &RoomRow::hasLocation),
                                               readRole("lat", &RoomRow::lat),
                                               readRole("lon", &RoomRow::lon),
                                               readRole("locationLabel", &RoomRow::locationLabel),
                                               platform::ListRole<RoomRow>{"waveform", [](const RoomRow& r) {
                                                                             // Starts as a list, so a row without a waveform
                                                                             // gives QML an empty array to loop over and not an
                                                                             // undefined value.
                                                                             QVariantList bars;
                                                                             // Each bar is boxed as an int; buildRoomRows has
                                                                             // already clamped it to 0..255.
                                                                             for (const int b : r.waveform())
                                                                               bars.append(b);
                                                                             // The explicit QVariant holds the list as one value
                                                                             // and fixes the lambda's return type.
                                                                             return QVariant(bars);
                                                                           }}}));
}

}  // namespace tarn::chat
