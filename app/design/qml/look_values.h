#pragma once
// The looks the shared controls' rules hand to QML, as typed values: each is the rule's own
// result with its fields named for QML, plus what the QML side needs beside it.

#include "app/design/rules/controls.h"
#include "app/design/rules/layout.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtGui/QColor>

namespace tarn::design {

struct TarnButtonLookValue : ButtonLook {
  Q_GADGET
  QML_VALUE_TYPE(buttonLook)
  Q_PROPERTY(bool enabled MEMBER enabled)
  Q_PROPERTY(QColor background MEMBER background)
  Q_PROPERTY(QColor foreground MEMBER foreground)
  Q_PROPERTY(QColor border MEMBER border)
  Q_PROPERTY(QColor overlay MEMBER overlay)
  Q_PROPERTY(double borderWidth MEMBER borderWidth)
  Q_PROPERTY(double height MEMBER height)
  Q_PROPERTY(double minWidth MEMBER minWidth)
  Q_PROPERTY(double inset MEMBER horizontalInset)
  Q_PROPERTY(QString labelStyle MEMBER labelStyle)
  Q_PROPERTY(int maxLines MEMBER maxLines)
  Q_PROPERTY(bool centred MEMBER centred)
};

struct TarnIconButtonLookValue : IconButtonLook {
  Q_GADGET
  QML_VALUE_TYPE(iconButtonLook)
  Q_PROPERTY(bool enabled MEMBER enabled)
  Q_PROPERTY(bool inBar MEMBER inBar)
  Q_PROPERTY(bool glassToolbar MEMBER glassToolbar)
  Q_PROPERTY(QColor foreground MEMBER foreground)
  Q_PROPERTY(QColor background MEMBER background)
  Q_PROPERTY(QColor overlay MEMBER overlay)
  Q_PROPERTY(double diameter MEMBER diameter)
  Q_PROPERTY(double boxSize MEMBER boxSize)
  Q_PROPERTY(double iconSize MEMBER iconSize)
  Q_PROPERTY(double glyphSize MEMBER glyphSize)

 public:
  bool glassToolbar = false;
};

struct TarnDialKeyLookValue : DialKeyLook {
  Q_GADGET
  QML_VALUE_TYPE(dialKeyLook)
  Q_PROPERTY(QColor background MEMBER background)
  Q_PROPERTY(QColor border MEMBER border)
  Q_PROPERTY(bool onGlass MEMBER onGlass)
  Q_PROPERTY(double boxWidth MEMBER boxWidth)
  Q_PROPERTY(double boxHeight MEMBER boxHeight)
  Q_PROPERTY(double textScale MEMBER textScale)

 public:
  double boxWidth = 0, boxHeight = 0, textScale = 1;
};

struct TarnChipLookValue : ChipLook {
  Q_GADGET
  QML_VALUE_TYPE(chipLook)
  Q_PROPERTY(bool enabled MEMBER enabled)
  Q_PROPERTY(bool showCheck MEMBER showCheck)
  Q_PROPERTY(QColor foreground MEMBER foreground)
  Q_PROPERTY(QColor background MEMBER background)
  Q_PROPERTY(QColor border MEMBER border)
  Q_PROPERTY(double hInset MEMBER horizontalInset)
  Q_PROPERTY(double vInset MEMBER verticalInset)
  Q_PROPERTY(double minHeight MEMBER minHeight)
};

struct TarnCheckBoxLookValue : CheckBoxLook {
  Q_GADGET
  QML_VALUE_TYPE(checkBoxLook)
  Q_PROPERTY(QColor fill MEMBER fill)
  Q_PROPERTY(QColor border MEMBER border)
  Q_PROPERTY(QColor check MEMBER check)
  Q_PROPERTY(bool showCheck MEMBER showCheck)
};

struct TarnCallActionLookValue : CallActionLook {
  Q_GADGET
  QML_VALUE_TYPE(callActionLook)
  Q_PROPERTY(bool enabled MEMBER enabled)
  Q_PROPERTY(bool glass MEMBER glass)
  Q_PROPERTY(QColor fill MEMBER fill)
  Q_PROPERTY(QColor icon MEMBER icon)
  Q_PROPERTY(QColor caption MEMBER caption)
  Q_PROPERTY(double diameter MEMBER diameter)
  Q_PROPERTY(double captionMin MEMBER captionMinWidth)
  Q_PROPERTY(double captionMax MEMBER captionMaxWidth)
};

struct TarnAvatarLookValue : AvatarLook {
  Q_GADGET
  QML_VALUE_TYPE(avatarLook)
  Q_PROPERTY(double ringWidth MEMBER ringWidth)
  Q_PROPERTY(double inset MEMBER inset)
  Q_PROPERTY(double outerSize MEMBER outerSize)
  Q_PROPERTY(double fontSize MEMBER fontSize)
  Q_PROPERTY(QString initials MEMBER initials)
  Q_PROPERTY(bool personIcon MEMBER personIcon)
  Q_PROPERTY(QColor background MEMBER background)
  Q_PROPERTY(QString accessibleName MEMBER accessibleName)
  // Transparent when no presence is shown.
  Q_PROPERTY(QColor ringColour MEMBER ringColour)

 public:
  QString initials, accessibleName;
  bool personIcon = false;
  QColor background, ringColour = QColor(0, 0, 0, 0);
};

struct TarnBadgeLookValue {
  Q_GADGET
  QML_VALUE_TYPE(badgeLook)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(bool shown MEMBER shown)
  Q_PROPERTY(QColor foreground MEMBER foreground)
  Q_PROPERTY(QColor background MEMBER background)
  Q_PROPERTY(double minSize MEMBER minSize)
  Q_PROPERTY(QString style MEMBER style)

 public:
  QString text, style;
  bool shown = false;
  QColor foreground, background;
  double minSize = 0;
};

// A foreground on its background: notices, strips, status pills and icon tiles.
struct TarnToneLookValue {
  Q_GADGET
  QML_VALUE_TYPE(toneLook)
  Q_PROPERTY(QColor foreground MEMBER foreground)
  Q_PROPERTY(QColor background MEMBER background)
  Q_PROPERTY(int icon MEMBER icon)
  Q_PROPERTY(bool live MEMBER live)
  Q_PROPERTY(int closeIcon MEMBER closeIcon)
  Q_PROPERTY(bool liquid MEMBER liquid)

 public:
  QColor foreground, background;
  int icon = 0, closeIcon = 0;
  bool live = false, liquid = false;
};

struct TarnTabItemLookValue {
  Q_GADGET
  QML_VALUE_TYPE(tabItemLook)
  Q_PROPERTY(QColor colour MEMBER colour)
  Q_PROPERTY(bool pill MEMBER pill)
  Q_PROPERTY(QColor pillColour MEMBER pillColour)
  Q_PROPERTY(QColor liquidBackground MEMBER liquidBackground)
  Q_PROPERTY(QColor liquidOutline MEMBER liquidOutline)
  Q_PROPERTY(double gap MEMBER gap)

 public:
  QColor colour, pillColour, liquidBackground, liquidOutline;
  bool pill = false;
  double gap = 0;
};

struct TarnTabBarLookValue {
  Q_GADGET
  QML_VALUE_TYPE(tabBarLook)
  Q_PROPERTY(bool floating MEMBER floating)
  Q_PROPERTY(double rowHeight MEMBER rowHeight)
  Q_PROPERTY(QString edge MEMBER edge)

 public:
  bool floating = false;
  double rowHeight = 0;
  QString edge;
};

struct TarnListTileLinesValue : ListTileLines {
  Q_GADGET
  QML_VALUE_TYPE(listTileLines)
  Q_PROPERTY(int title MEMBER title)
  Q_PROPERTY(int subtitle MEMBER subtitle)
  Q_PROPERTY(int extra MEMBER extra)
  Q_PROPERTY(double minHeight MEMBER minHeight)
};

struct TarnSplitLayoutValue : SplitLayout {
  Q_GADGET
  QML_VALUE_TYPE(splitLayout)
  Q_PROPERTY(bool split MEMBER split)
  Q_PROPERTY(double listWidth MEMBER listWidth)
  Q_PROPERTY(double breakpoint MEMBER breakpoint)
};

struct TarnPipPlaceValue {
  Q_GADGET
  QML_VALUE_TYPE(pipPlace)
  Q_PROPERTY(double x MEMBER x)
  Q_PROPERTY(double y MEMBER y)
  Q_PROPERTY(double minX MEMBER minX)
  Q_PROPERTY(double maxX MEMBER maxX)
  Q_PROPERTY(double minY MEMBER minY)
  Q_PROPERTY(double maxY MEMBER maxY)

 public:
  double x = 0, y = 0, minX = 0, maxX = 0, minY = 0, maxY = 0;
};

}  // namespace tarn::design
