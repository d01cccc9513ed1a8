#pragma once
// CaptionLanguageChoice: the captions panel's language (panelState.language in QML): the
// button's short name and tip, and the language sheet with its use-server switch and rows.
// A choice restarts the captions in that language.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

namespace tarn::call::captions {

class CaptionsPanelState;

class CaptionLanguageChoice : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the captions panel")
  Q_PROPERTY(QString shortName READ shortName NOTIFY changed)
  Q_PROPERTY(QString tip READ tip NOTIFY changed)
  // The sheet: open while a choice is asked.
  Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY changed)
  Q_PROPERTY(bool switchShown READ switchShown NOTIFY changed)
  Q_PROPERTY(bool useServer READ useServer NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  explicit CaptionLanguageChoice(CaptionsPanelState& panel);

  QString shortName() const;
  QString tip() const;
  bool sheetOpen() const { return open_; }
  bool switchShown() const;
  bool useServer() const { return useServer_; }
  QVariantList rows() const;

  Q_INVOKABLE void openSheet();
  Q_INVOKABLE void setUseServer(bool on);
  Q_INVOKABLE void choose(const QString& tag);
  Q_INVOKABLE void closeSheet();

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  // The language shown: the detected one, else the one asked for unless automatic.
  std::optional<QString> shown() const;

  CaptionsPanelState& panel_;
  bool open_ = false;
  bool useServer_ = true;
  QString current_;
};

}  // namespace tarn::call::captions
