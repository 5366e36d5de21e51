#pragma once
// The rack's container window: the device panels stand one under the other in
// its panel area, a vertical scroll bar pages through them, and its menu adds,
// removes, describes, loads and saves devices. The window holds no devices: it
// raises events and the rack does the work.
#include "DeviceArrangement.h"
#include "DevicesWindow.h"

#include <QPointer>
#include <QSize>
#include <QTimer>

class QAction;
class QMenu;
class QMenuBar;
class QScrollBar;

class frmDevices : public DevicesWindow {
    Q_OBJECT
public:
    explicit frmDevices(QWidget *parent = nullptr);

    QWidget *panelArea() const override { return m_area; }
    int scrollValue() const override;
    int scrollBarWidthTwips() const override;
    int widthTwips() const override;
    int heightTwips() const override;
    void setSizeTwips(int width, int height) override;
    QSize sizeTwipsFor(int width, int height) override;
    void setWidthTwips(int width) override;
    void setLeastPanelArea(int width, int height) override;
    void setScrollMax(int max) override;
    void setScrollValue(int value) override;
    void placeScrollBar(int heightTwips, int leftTwips, bool visible) override;
    void placeScrollBarAtEdge(bool visible) override;
    void setPanelSteps(int panelWidth, bool scrollBar) override;

    QMenu *mnuDevices = nullptr;
    QAction *mnuDevices_Description = nullptr;
    QAction *mnuDevices_Add = nullptr;
    QAction *mnuDevices_Remove = nullptr;
    QAction *mnuDevices_Load = nullptr;
    QAction *mnuDevices_Save = nullptr;
    QAction *mnuDevices_Arrange = nullptr;
    QScrollBar *VScrollPos = nullptr;

protected:
    // The close box only hides the window; the rack hears of it.
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void askDescription();
    void chooseFile(bool save);
    QSize sizeForPanelArea(int w, int h) const;
    int menuHeight(int width) const;
    QSize areaSize() const;
    // Sizes the window (or the sub-window it stands in) for a panel area of w x h pixels.
    void sizePanelArea(int w, int h);
    // The resize steps for the window system, while the width is one of them.
    void publishSteps();
    // The window never gets smaller than its menu and the least panel area.
    void keepMenuReachable();

    QMenuBar *m_menuBar = nullptr;
    QWidget *m_area = nullptr;
    QSize m_leastArea{0, 0};
    // The panel area's size last asked for, in twips.
    QSize m_askedArea{-1, -1};
    // The resize steps (pixels): the panel width, over the scroll bar's
    // width while it shows.
    int m_stepWidth = 0;
    int m_stepBase = 0;
    // The sub-window of an MDI area the window stands in, watched for the end
    // of the user's resize, and its size when the user pressed on it.
    QPointer<QWidget> m_subWindow;
    QSize m_pressedSize;
    // A window of its own: restarted by every size it is told, until the
    // window system's reports of the user's resize stop.
    QTimer m_resizeStopped;
};
