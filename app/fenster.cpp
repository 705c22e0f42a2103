#include "fenster.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <cstdint>

#include "grundlagen/plattform.h"

namespace fenster {

namespace {

// The application property that holds the rule object, so it is found again and never
// released before the application.
constexpr const char* REGEL_EIGENSCHAFT = "_taskleisten_dialogfilter";

class TaskleistenDialogFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* gegenstand, QEvent* ereignis) override {
    if constexpr (plattform::ist_windows()) {
      const auto art = ereignis->type();
      if (art == QEvent::WinIdChange || art == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(gegenstand);
        if (dialog && dialog->isWindow()) {
          _windows_taskleistenfenster(dialog);
          if (art == QEvent::Show) {
            // Qt may re-create or re-own the native window right after showing it.
            QPointer<QDialog> schwach(dialog);
            QTimer::singleShot(0, this, [schwach] {
              if (!schwach) return;
              _windows_taskleistenfenster(schwach);
              schwach->raise();
              schwach->activateWindow();
            });
          }
        }
      }
    }
    return false;  // never consumed
  }
};

}  // namespace

QObject* taskleisten_dialoge_installieren(QApplication& anwendung) {
  if (auto* vorhanden = anwendung.property(REGEL_EIGENSCHAFT).value<QObject*>()) return vorhanden;
  auto* regel = new TaskleistenDialogFilter(&anwendung);
  anwendung.installEventFilter(regel);
  anwendung.setProperty(REGEL_EIGENSCHAFT, QVariant::fromValue<QObject*>(regel));
  return regel;
}

void _windows_taskleistenfenster(QWidget* dialog) {
  if constexpr (plattform::ist_windows()) {
    if (!dialog) return;
    const auto kennung = static_cast<std::uintptr_t>(dialog->winId());
    if (kennung == 0) return;
    plattform::eigener_taskleisteneintrag(kennung);
  }
}

}  // namespace fenster
