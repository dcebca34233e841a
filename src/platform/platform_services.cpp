/*
 * Serves the QML screens and draws QR codes locally. The address getters read the current
 * ApiSecurity values at each call. The QR item encodes once, in setText, into one byte per module;
 * isDark and paint only read that grid, so repainting does not encode again.
 */
#include "platform_services.h"

#include "api_security.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QUrlQuery>

#include <qrencode.h>

QString Platform::portalUrl() const
{
    return ApiSecurity::current().portalUrl;
}

QString Platform::qrServiceBase() const
{
    return ApiSecurity::current().qrServiceBase;
}

QString Platform::qrImageUrl(const QString &base, const QString &data)
{
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/v1/create-qr-code/?size=150x150&data=")
           + QString::fromLatin1(QUrl::toPercentEncoding(data));
}

void Platform::copyText(const QString &text) const
{
    QGuiApplication::clipboard()->setText(text);
}

QString Platform::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

bool Platform::openUrl(const QString &address) const
{
    const QUrl url(address, QUrl::StrictMode);
    // Strict parsing still accepts a relative address such as "page", so a missing scheme is
    // refused separately.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

QString Platform::withoutScheme(const QString &address)
{
    const qsizetype at = address.indexOf(QStringLiteral("://"));
    return at < 0 ? address : address.mid(at + 3);
}

QrCodeItem::QrCodeItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Cleared first, so empty text or a failed encoding leaves size 0 and no symbol to draw.
    m_size = 0;
    m_bits.clear();
    const QByteArray utf8 = text.toUtf8();
    if (!utf8.isEmpty()) {
        if (QRcode *code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M)) {
            m_size = code->width;
            m_bits.resize(qsizetype(m_size) * m_size);
            // Only the lowest bit of a libqrencode byte is the colour; the others describe the
            // module's role.
            for (int i = 0; i < m_size * m_size; ++i)
                m_bits[i] = char(code->data[i] & 1);
            QRcode_free(code);
        }
    }
    emit textChanged();
    update();
}

bool QrCodeItem::isDark(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_size || y >= m_size)
        return false;
    return m_bits.at(qsizetype(y) * m_size + x) != 0;
}

void QrCodeItem::paint(QPainter *painter)
{
    const QRectF area = boundingRect();
    painter->fillRect(area, Qt::white);
    if (m_size == 0)
        return;
    // One pixel per module, scaled without smoothing: sharp edges and no seams between modules.
    const int total = modules();
    // In this format index 0 is black and 1 is white; a 21-module symbol needs 25 pixels a side
    // with its margin of 2.
    QImage symbol(total, total, QImage::Format_Mono);
    symbol.fill(1);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (isDark(x, y))
                symbol.setPixel(x + kQuiet, y + kQuiet, 0);
        }
    }
    // The largest centred square: a 200 by 100 item gets a side of 100 starting at x = 50.
    const double side = std::min(area.width(), area.height());
    const QRectF target(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(target, symbol);
}
