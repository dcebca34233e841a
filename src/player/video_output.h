#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

class VideoController;
Q_MOC_INCLUDE("video_controller.h")

// Draws the player's video into the scene, so QML items placed above it show over the video.
// Only the controller's active output draws; an inactive one shows black.
class VideoOutput : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(VideoController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    // Subtitle appearance: font size in logical pixels, "white"/"yellow"/"green",
    // "none"/"semi"/"black". The active output applies it to the engine.
    Q_PROPERTY(double subtitleSize READ subtitleSize WRITE setSubtitleSize NOTIFY subtitleStyleChanged)
    Q_PROPERTY(QString subtitleColor READ subtitleColor WRITE setSubtitleColor NOTIFY subtitleStyleChanged)
    Q_PROPERTY(QString subtitleBackground READ subtitleBackground WRITE setSubtitleBackground NOTIFY subtitleStyleChanged)

public:
    enum FillMode { PreserveAspectFit,
                    PreserveAspectCrop,
                    Stretch };
    Q_ENUM(FillMode)

    explicit VideoOutput(QQuickItem *parent = nullptr);
    ~VideoOutput() override;

    VideoController *controller() const { return m_controller; }
    void setController(VideoController *controller);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    bool isActive() const;
    double subtitleSize() const { return m_subtitleSize; }
    void setSubtitleSize(double size);
    QString subtitleColor() const { return m_subtitleColor; }
    void setSubtitleColor(const QString &color);
    QString subtitleBackground() const { return m_subtitleBackground; }
    void setSubtitleBackground(const QString &background);

    Renderer *createRenderer() const override;

Q_SIGNALS:
    void controllerChanged();
    void fillModeChanged();
    void activeChanged();
    void subtitleStyleChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QPointer<VideoController> m_controller;
    FillMode m_fillMode = PreserveAspectFit;
    bool m_complete = false;
    double m_subtitleSize = 32.0;
    QString m_subtitleColor = QStringLiteral("white");
    QString m_subtitleBackground = QStringLiteral("semi");
};
