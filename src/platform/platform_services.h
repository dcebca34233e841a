#pragma once

#include <QObject>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// What the screens ask of the operating system: the clipboard, the default browser, and the
// installation's portal and QR service addresses.
class Platform : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString portalUrl READ portalUrl CONSTANT)
    Q_PROPERTY(QString qrServiceBase READ qrServiceBase CONSTANT)

public:
    explicit Platform(QObject *parent = nullptr)
        : QObject(parent) {}

    QString portalUrl() const;
    QString qrServiceBase() const;

    // The image of `data` from the QR service at `base` (empty without a service); the value
    // is encoded so that it stays one query value whatever it holds.
    Q_INVOKABLE static QString qrImageUrl(const QString &base, const QString &data);
    Q_INVOKABLE void copyText(const QString &text) const;
    Q_INVOKABLE QString clipboardText() const;
    // False when the address does not parse or no handler takes it; callers ignore failures.
    Q_INVOKABLE bool openUrl(const QString &address) const;
    // The address without its scheme, for short link texts.
    Q_INVOKABLE static QString withoutScheme(const QString &address);
};

// A QR code of `text` drawn locally (no service sees the address), black on white with the
// standard quiet zone, scaled to the item.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Modules per side including the quiet zone; 0 when there is nothing to draw.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int modules() const { return m_size > 0 ? m_size + 2 * kQuiet : 0; }
    // Whether the module at (x, y) of the symbol (quiet zone excluded) is dark.
    Q_INVOKABLE bool isDark(int x, int y) const;

    void paint(QPainter *painter) override;

signals:
    void textChanged();

private:
    static constexpr int kQuiet = 2;
    QString m_text;
    int m_size = 0;
    QByteArray m_bits;
};
