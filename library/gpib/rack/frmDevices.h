#pragma once
// The rack's container window: the device panels stand one under the other in
// its panel area, a vertical scroll bar pages through them, and its menu adds,
// removes, describes, loads and saves devices. The window holds no devices: it
// raises events and the rack does the work.
#include "DeviceArrangement.h"

#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QMenuBar;
class QScrollBar;

class frmDevices : public QWidget {
    Q_OBJECT
public:
    explicit frmDevices(QWidget *parent = nullptr);

    // The device file last chosen in a dialog or last loaded.
    QString LastFileSpec;

    // The widget the device panels are docked into.
    QWidget *panelArea() const { return m_area; }
    QScrollBar *scrollBar() const { return VScrollPos; }
    // The scroll bar's width in twips.
    int scrollBarWidthTwips() const;
    // The window's size as the arrangement counts it (twips): the panel area
    // plus the head and borders.
    int widthTwips() const;
    int heightTwips() const;
    // Sizes the window so that its panel area matches these sizes (twips).
    void setSizeTwips(int width, int height);
    void setWidthTwips(int width);
    // The window never gets smaller than the panels it shows (twips).
    void setLeastPanelArea(int width, int height);
    // The scroll bar's maximum; a value beyond it is clamped without a scroll event.
    void setScrollMax(int max);
    // The scroll bar's place (twips in the window) and visibility.
    void placeScrollBar(int heightTwips, int leftTwips, bool visible);

    QMenu *mnuDevices = nullptr;
    QAction *mnuDevices_Description = nullptr;
    QAction *mnuDevices_Add = nullptr;
    QAction *mnuDevices_Remove = nullptr;
    QAction *mnuDevices_Load = nullptr;
    QAction *mnuDevices_Save = nullptr;
    QAction *mnuDevices_Arrange = nullptr;
    QScrollBar *VScrollPos = nullptr;

signals:
    void ScrollDevices(qint32 ScrollPos);
    void UnloadRequest();
    void LoadDevices(const QString &FileSpec);
    void SaveDevices(const QString &FileSpec);
    void AddDeviceManually();
    void RemoveDeviceManually();
    void DescriptionChanged(const QString &NewDescription);
    void DevicesResized();

protected:
    // The close box only hides the window; the rack hears of it.
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void askDescription();
    void chooseFile(bool save);
    void resizeWindowBy(int dw, int dh);
    // The window never gets narrower than its menu.
    void keepMenuReachable();

    QMenuBar *m_menuBar = nullptr;
    QWidget *m_area = nullptr;
};
