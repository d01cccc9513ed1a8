// The texts of the composer kit and of its GIF and sticker tray.
#include "app/registry/feature_registry.h"

// Adds the tray's texts (app.msg3g) and the composer's own (app.convo) to the registry under "en".
// Some wordings occur under both prefixes, such as "GIFs and stickers" for app.msg3g.tray and
// app.convo.gif; they are separate entries, so changing one leaves the other as it was.
TARN_FEATURE(chat_composer) {
  // The lambda captures nothing, so it depends on no object still being alive when it is called.
  r.texts().add(QStringLiteral("en"), [] {
    // Each call builds a new table, unlike videoTexts, which keeps a single one. A key listed
    // twice would raise no error and the later text would win. {title}, {used} and {max} are
    // placeholders and must keep their spelling. sizeNearLimitUsedKiB in the composer rules gives
    // a figure in units of 1,024 bytes, from 58 upwards, and the size line here says KB. The
    // ellipsis in the loading text is a single non-ASCII character, so this source has to stay in
    // UTF-8.
    return QHash<QString, QString>{
        {QStringLiteral("app.msg3g.search"), QStringLiteral("Search")},
        {QStringLiteral("app.msg3g.tab_gifs"), QStringLiteral("GIFs")},
        {QStringLiteral("app.msg3g.tab_stickers"), QStringLiteral("Stickers")},
        {QStringLiteral("app.msg3g.search_hint"), QStringLiteral("Search GIFs and stickers")},
        {QStringLiteral("app.msg3g.close"), QStringLiteral("Close")},
        {QStringLiteral("app.msg3g.section_favourites"), QStringLiteral("Favourites")},
        {QStringLiteral("app.msg3g.section_recent"), QStringLiteral("Recent")},
        {QStringLiteral("app.msg3g.section_mine"), QStringLiteral("Mine")},
        {QStringLiteral("app.msg3g.section_giphy"), QStringLiteral("GIPHY")},
        {QStringLiteral("app.msg3g.empty_favourites"),
         QStringLiteral("No favourites yet. Press and hold a sticker to add it.")},
        {QStringLiteral("app.msg3g.empty_recent"), QStringLiteral("Stickers you send show up here.")},
        {QStringLiteral("app.msg3g.loading"), QStringLiteral("Loading…")},
        {QStringLiteral("app.msg3g.create"), QStringLiteral("Create")},
        {QStringLiteral("app.msg3g.fav_add"), QStringLiteral("Add to favourites")},
        {QStringLiteral("app.msg3g.fav_remove"), QStringLiteral("Remove from favourites")},
        {QStringLiteral("app.msg3g.delete"), QStringLiteral("Delete")},
        {QStringLiteral("app.msg3g.deleted"), QStringLiteral("Sticker deleted")},
        {QStringLiteral("app.msg3g.semantics_sticker"), QStringLiteral("Sticker {title}")},
        {QStringLiteral("app.msg3g.semantics_gif"), QStringLiteral("GIF {title}")},
        {QStringLiteral("app.msg3g.powered"), QStringLiteral("Powered by GIPHY")},
        {QStringLiteral("app.msg3g.failed"), QStringLiteral("GIFs could not be loaded.")},
        {QStringLiteral("app.msg3g.retry"), QStringLiteral("Try again")},
        {QStringLiteral("app.msg3g.empty"), QStringLiteral("Nothing found")},
        {QStringLiteral("app.msg3g.create_failed"), QStringLiteral("The sticker could not be made.")},
        {QStringLiteral("app.msg3g.off"), QStringLiteral("GIFs are turned off for your account.")},
        {QStringLiteral("app.msg3g.not_sent"), QStringLiteral("The GIF could not be sent.")},
        {QStringLiteral("app.msg3g.unavailable"), QStringLiteral("Not available")},
        {QStringLiteral("app.msg3g.label"), QStringLiteral("GIF")},
        {QStringLiteral("app.msg3g.play"), QStringLiteral("Play GIF")},
        {QStringLiteral("app.msg3g.tray"), QStringLiteral("GIFs and stickers")},
        {QStringLiteral("app.convo.emoji"), QStringLiteral("Emoji")},
        {QStringLiteral("app.convo.keyboard"), QStringLiteral("Back to the keyboard")},
        {QStringLiteral("app.convo.gif"), QStringLiteral("GIFs and stickers")},
        {QStringLiteral("app.convo.attach"), QStringLiteral("Attach")},
        {QStringLiteral("app.convo.camera"), QStringLiteral("Camera")},
        {QStringLiteral("app.convo.size_near_limit"), QStringLiteral("{used} of {max} KB used")},
    };
  });
}
