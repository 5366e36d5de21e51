#include "frmSplash.h"

#include "clskxUtiLib.h"
#include "kxControls.h"
#include "kxGuiForms.h"
#include "kxTwips.h"
#include "kxUtiLib.h"

#include <QLabel>

namespace kxgui {

frmSplash::frmSplash(const QString &version, const QString &versionDescription)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    kx::markForm(this, QStringLiteral("frmSplash"));
    setAutoFillBackground(true);

    Image1 = namedLabel(this, "Image1");
    Image1->setPixmap(programPicture());
    Image1->setAlignment(Qt::AlignCenter);
    kx::setGeometryTwips(Image1, 360, 360, 1095, 1095);

    lblProductName[0] = namedLabel(this, "lblProductName", 0);
    lblProductName[0]->setText(QStringLiteral("ZEPH-5180x Evaluation Kit GUI"));
    QFont big = lblProductName[0]->font();
    // Scales the font the label starts with, so a 10 point font gives an 18 point title.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    lblProductName[0]->setFont(big);
    kx::setGeometryTwips(lblProductName[0], 1680, 360, 5655, 615);

    lblVersionText = namedLabel(this, "lblVersionText");
    lblVersionText->setText(versionDescription);
    kx::setGeometryTwips(lblVersionText, 1680, 1080, 5655, 255);

    lblVersion = namedLabel(this, "lblVersion");
    lblVersion->setText(QStringLiteral("Version: ") + version);
    kx::setGeometryTwips(lblVersion, 1680, 1440, 5655, 255);

    lblkxLibVersion = namedLabel(this, "lblkxLibVersion");
    lblkxLibVersion->setText(QStringLiteral("kxLib version: ") + utiLib().GetkxLibVersion(false));
    kx::setGeometryTwips(lblkxLibVersion, 1800, 1740, 5535, 255);
    // Only the top of 1740 twips is kept from the geometry above; the left edge comes from
    // lblVersion, so both lines start at the same x.
    lblkxLibVersion->move(lblVersion->x(), lblkxLibVersion->y());

    lblCompanyProduct = namedLabel(this, "lblCompanyProduct");
    lblCompanyProduct->setText(QStringLiteral("Norbeck"));
    kx::setGeometryTwips(lblCompanyProduct, 1680, 2160, 5655, 255);

    lblCopyright = namedLabel(this, "lblCopyright");
    lblCopyright->setText(QStringLiteral("Copyright \u00A9 Norbeck. All rights reserved."));
    kx::setGeometryTwips(lblCopyright, 360, 2640, 6975, 255);

    lblWarning = namedLabel(this, "lblWarning");
    lblWarning->setWordWrap(true);
    lblWarning->setText(QStringLiteral("Evaluation software: provided for evaluating the ZEPH-5180x motor driver "
                                       "chips on the evaluation kit, without warranty of any kind."));
    kx::setGeometryTwips(lblWarning, 360, 2940, 6975, 495);

    resize(kx::twipsToPixels(7695), kx::twipsToPixels(3675));
    // Comes after the labels are placed because the final size is worked out from them. The
    // right-hand labels end at 1680 + 5655 = 7335 twips, 360 short of the form's 7695.
    setFixedSize(kx::growToChildren(this, 360));
}

} // namespace kxgui
