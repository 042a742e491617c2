/*
 * Builds a list with one row per offered certificate and reports the user's pick as a row number.
 * Rows are added in the order of the list passed in and are not sorted here, so chosen() gives an
 * index the caller can use on that same list. Describe() fills both name columns, switching
 * between subject and issuer by its flag.
 */
#include "ui/tcertificatedialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TCertificateDialog::TCertificateDialog(const QString &host, const QList<QSslCertificate> &certificates,
                                       QWidget *parent)
    : QDialog(parent), FList(new QTreeWidget(this)) {
    setWindowTitle(u"Select a certificate"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"%1 asks for a certificate to identify you:"_s.arg(host), this));
    FList->setHeaderLabels({u"Subject"_s, u"Issuer"_s, u"Expires"_s});
    FList->setRootIsDecorated(false);
    for (const QSslCertificate &certificate : certificates) {
        new QTreeWidgetItem(FList, {Describe(certificate, false), Describe(certificate, true),
                                    certificate.expiryDate().toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s)});
    }
    // The first row starts selected, so OK gives row 0 without a click. With no certificates there
    // is no current item and chosen() gives -1.
    FList->setCurrentItem(FList->topLevelItem(0));
    layout->addWidget(FList);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"None"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(560, 260);
}

int TCertificateDialog::chosen() const {
    // The selection counts only after OK or a double click; None or closing the dialog gives -1.
    return result() == Accepted ? FList->indexOfTopLevelItem(FList->currentItem()) : -1;
}

QString TCertificateDialog::Describe(const QSslCertificate &certificate, bool issuer) {
    const auto part = [&](QSslCertificate::SubjectInfo info) {
        return (issuer ? certificate.issuerInfo(info) : certificate.subjectInfo(info)).join(u", "_s);
    };
    const QString name = part(QSslCertificate::CommonName);
    const QString organisation = part(QSslCertificate::Organization);
    if (organisation.isEmpty())
        return name;
    // With CN "Ann" and O "Acme" this gives "Ann (Acme)"; if one is missing, the other stands
    // alone.
    return name.isEmpty() ? organisation : u"%1 (%2)"_s.arg(name, organisation);
}
