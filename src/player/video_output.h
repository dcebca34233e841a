#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

class VideoController;
Q_MOC_INCLUDE("video_controller.h")

// Draws the player's video into the scene, so QML items placed above it show over the video.
// Only the controller's active output draws; an inactive one shows black.
class VideoOutput : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(VideoController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)

public:
    enum FillMode { PreserveAspectFit, PreserveAspectCrop, Stretch };
    Q_ENUM(FillMode)

    explicit VideoOutput(QQuickItem *parent = nullptr);
    ~VideoOutput() override;

    VideoController *controller() const { return m_controller; }
    void setController(VideoController *controller);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    bool isActive() const;

    Renderer *createRenderer() const override;

Q_SIGNALS:
    void controllerChanged();
    void fillModeChanged();
    void activeChanged();

protected:
    void componentComplete() override;

private:
    QPointer<VideoController> m_controller;
    FillMode m_fillMode = PreserveAspectFit;
    bool m_complete = false;
};
