#pragma once

#include <QDialog>
#include <QList>
#include <QSslCertificate>

class QTreeWidget;

// Lets the user pick the client certificate a site asked for, or none.
// Accepted with a certificate chosen; rejected ("None") otherwise.
class TCertificateDialog : public QDialog {
    Q_OBJECT
public:
    TCertificateDialog(const QString &host, const QList<QSslCertificate> &certificates, QWidget *parent);

    // The row chosen, -1 for none.
    int chosen() const;
    QTreeWidget *list() const { return FList; }

    // "CN (O)" of a name, the parts a person recognises.
    static QString Describe(const QSslCertificate &certificate, bool issuer);

private:
    QTreeWidget *FList;
};
