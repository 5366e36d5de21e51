#pragma once
// The hidden window that carries the library's icon image list.
#include "kxImageList.h"

#include <QWidget>

class frmIcons : public QWidget {
    Q_OBJECT
public:
    explicit frmIcons(QWidget *parent = nullptr);

    kx::ImageList imlIcons;

    // The keys in index order.
    static const QStringList &iconKeys();
};
