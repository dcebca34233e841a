#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// Loads the bundled Cairo faces (once per process) and makes the family that is actually
// available the application's default font, so every Text and control uses it without
// naming it. Call after the QGuiApplication exists and before the first window.
// Returns that family: "Cairo", or "Noto Sans Arabic" when the bundled faces did not load
// (named explicitly: fontconfig would otherwise shape Arabic with DejaVu).
QString registerFonts();

// The family chosen by registerFonts(); registers the fonts first if nobody has yet.
QString appFontFamily();

// The chosen family for QML (AppTheme reads it).
class AppFonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(bool bundled READ bundled CONSTANT)

public:
    using QObject::QObject;

    QString family() const { return appFontFamily(); }
    // Whether the bundled Cairo faces loaded (false means the fallback is in use).
    bool bundled() const;
};
