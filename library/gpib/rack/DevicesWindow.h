#pragma once
// The rack's container window as the rack sees it: the area the device panels
// are docked into, its size and scroll bar as the arrangement sets them, and
// what the user asks of the rack through its menu (the signals). frmDevices
// implements it; the rack never sees the window's class.
#include <QString>
#include <QWidget>

class DevicesWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The device file last chosen in a dialog or last loaded: the next dialog starts there.
    QString LastFileSpec;

    // The widget the device panels are docked into.
    virtual QWidget *panelArea() const = 0;
    // The scroll bar's value: the number of the first panel shown.
    virtual int scrollValue() const = 0;
    // The scroll bar's width in twips.
    virtual int scrollBarWidthTwips() const = 0;
    // The window's size as the arrangement counts it (twips): the panel area
    // plus the head and borders.
    virtual int widthTwips() const = 0;
    virtual int heightTwips() const = 0;
    // Sizes the window so that its panel area matches these sizes (twips), as
    // far as its screen, or the view of the MDI area it stands in, has room.
    virtual void setSizeTwips(int width, int height) = 0;
    // The size (twips, as widthTwips and heightTwips count it) setSizeTwips
    // would give the window where it stands now.
    virtual QSize sizeTwipsFor(int width, int height) = 0;
    // Gives the window that width (twips) with the height it has: a window of
    // its own keeps the height the user gave it.
    virtual void setWidthTwips(int width) = 0;
    // The window never gets smaller than its menu over a panel area of this size (twips).
    virtual void setLeastPanelArea(int width, int height) = 0;
    // The scroll bar's maximum; a value beyond it is clamped without a scroll event.
    virtual void setScrollMax(int max) = 0;
    // Puts the scroll bar at value without a scroll event.
    virtual void setScrollValue(int value) = 0;
    // The scroll bar's place (twips in the window) and visibility.
    virtual void placeScrollBar(int heightTwips, int leftTwips, bool visible) = 0;
    // The scroll bar at the right edge of the panel area as large as the
    // window has it now, as tall as the area.
    virtual void placeScrollBarAtEdge(bool visible) = 0;
    // The widths the user's resize steps through: whole panels of this width
    // (twips), with the scroll bar's width when it shows. 0: any width.
    virtual void setPanelSteps(int panelWidth, bool scrollBar) = 0;

signals:
    // The menu's requests.
    void AddDeviceManually();
    void RemoveDeviceManually();
    void LoadDevices(const QString &FileSpec);
    void SaveDevices(const QString &FileSpec);
    void DescriptionChanged(const QString &NewDescription);
    // "Line-up" (0) and the scroll bar.
    void ScrollDevices(qint32 ScrollPos);
    // The close box, which only hides the window.
    void UnloadRequest();
    // The window's new size, whoever gave it.
    void DevicesResized();
    // The user's resize has ended: the user let go of the edge of the
    // window's sub-window inside an MDI area, or the window system's reports
    // of the size of a window of its own stopped.
    void DevicesResizeEnded();
};

// A new container window, not yet shown.
DevicesWindow *newDevicesWindow();
