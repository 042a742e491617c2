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
    // A failure is not reported here: an existing folder is the usual case,
    // and a folder that cannot be made shows itself at the first write.
    // The configuration root itself may not exist yet on a new account.
    const QString productFolder = appDataRoot + u'/' + company + u'/' + product;
    QDir().mkpath(productFolder);
    return productFolder + u'/';
}
