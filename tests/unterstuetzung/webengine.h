#pragma once
// The web-engine harness: the environment for headless runs, a test main that sets it up
// before the application exists, and blocking helpers with time caps for loads, scripts and
// screenshots.

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <QtTest/QtTest>

class QWebEnginePage;
class QWebEngineView;

// The Chromium flags to run with: `vorhanden` kept as it stands, plus --disable-gpu and the
// rule that maps every *.test host to 127.0.0.1, each only when missing.
QByteArray chromium_flaggen(const QByteArray& vorhanden);

// Call before the QApplication exists: offscreen platform when none is set, the Chromium
// flags above, the sandbox off only when running as root, shared OpenGL contexts.
void webengine_vorbereiten();

// Loads and waits for the load to finish; false on a failed load or when `ms` passed first
// (the load is then stopped).
bool seite_laden(QWebEnginePage& seite, const QUrl& url, int ms = 15000);

// The same for a page set from text, with `basis` as its address.
bool html_laden(QWebEnginePage& seite, const QString& html, const QUrl& basis, int ms = 10000);

// Runs the script in the given world (0 = the page's main world; the program's scripts use
// webjs::welt()) and waits for its result. An invalid QVariant (with a warning naming the
// script) when no result came within `ms`; a script whose value is undefined also gives an
// invalid QVariant.
QVariant skript(QWebEnginePage& seite, const QString& js, int ms = 5000, quint32 welt = 0);

// Shows the view when hidden and grabs it once the page has painted: the grab is not one
// flat colour and equals the one before. After `ms` the last grab is returned as it is.
QImage bildschirmfoto(QWebEngineView& ansicht, int ms = 5000);

// With the headless platform (and no platform options of the caller's own): one screen of
// `breite` × `hoehe` described in a file in `ordner`, which must live as long as the application.
void bildschirm_vorgeben(const QString& ordner, int breite, int hoehe);

// A test main; the statements given after the class run before anything else.
#define LU_WEBENGINE_TEST_MAIN_MIT(Klasse, ...)  \
  int main(int argc, char** argv) {             \
    __VA_ARGS__                                 \
    webengine_vorbereiten();                    \
    QApplication app(argc, argv);               \
    app.setAttribute(Qt::AA_Use96Dpi, true);    \
    Klasse pruefung;                            \
    QTEST_SET_MAIN_SOURCE_PATH                  \
    return QTest::qExec(&pruefung, argc, argv); \
  }

#define LU_WEBENGINE_TEST_MAIN(Klasse) LU_WEBENGINE_TEST_MAIN_MIT(Klasse, )

// A test main whose headless screen has the given size (a small laptop's, say).
#define LU_WEBENGINE_TEST_MAIN_BILDSCHIRM(Klasse, breite, hoehe) \
  LU_WEBENGINE_TEST_MAIN_MIT(Klasse, QTemporaryDir ordner;      \
                             if (ordner.isValid()) bildschirm_vorgeben(ordner.path(), breite, hoehe);)
