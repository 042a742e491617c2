#include "app/datafolder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

QString DataFolder;

bool IsFolderWritable(const QString &folder) {
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(u"chk.tmp"_s));
    const int fd = ::open(probe.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::unlink(probe.constData());
    ::close(fd);
    return true;
}

QString SettleDataFolder(const QString &exeFolder, const QString &appDataRoot, const QString &company,
                         const QString &product) {
    if (IsFolderWritable(exeFolder))
        return QDir(exeFolder).absolutePath() + u'/';
    // Each level is made on its own and a failure ignored, as a folder that
    // already exists is the usual case.
    const QString companyFolder = appDataRoot + u'/' + company;
    const QString productFolder = companyFolder + u'/' + product;
    QDir().mkdir(companyFolder);
    QDir().mkdir(productFolder);
    return productFolder + u'/';
}
