/*
 * Holds an INI file as an ordered list of sections, each with an ordered list of lines, so that
 * saving keeps the order read. load fetches the bytes and loadFromBytes parses them; reads and
 * writes then find their line through sectionIndex and pairIndex. toBytes turns the lists back
 * into text, which updateFile puts on disk. Blank lines are not stored; toBytes writes one after
 * each section instead.
 */
#include "app/inistore.h"

#include "app/apperror.h"
#include "app/partfile.h"
#include "app/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

TMemIniFile::TMemIniFile(const QString &fileName) : FFileName(fileName) {}

void TMemIniFile::load() {
    const QString &fileName = FFileName;
    // Cleared before anything can fail, so a load that throws leaves an empty store rather than
    // the earlier contents.
    FSections.clear();
    QFile file(fileName);
    // A missing file is no error: the store stays empty and reads give their defaults.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw TAppError(u"Cannot open file \"%1\". %2"_s.arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error, so only this check tells a partial read
    // from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw TAppError(u"Cannot read file \"%1\". %2"_s.arg(fileName, file.errorString()));
    loadFromBytes(std::move(bytes));
}

void TMemIniFile::loadFromBytes(QByteArray bytes) {
    FSections.clear();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless makes a character cut off at the end of the bytes an error instead of input
    // awaiting more. The decoding takes place when text is built, so hasError is asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw TAppError(u"The file \"%1\" is not valid UTF-8 text."_s.arg(FFileName));

    qsizetype current = -1;
    for (const QString &raw : SplitLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A repeated header continues the section it names.
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = sectionIndex(name);
            if (current < 0) {
                FSections.append(TSection{name, {}});
                current = FSections.size() - 1;
            }
            continue;
        }
        // Lines before the first section header belong to no section and are dropped.
        if (current < 0)
            continue;
        // The value keeps its blanks: only the line ending separates it from the next key.
        const qsizetype eq = raw.indexOf(u'=');
        if (eq < 0) {
            // Kept so that a line such as "; note" survives a rewrite. A line "; color=red" takes
            // the other path, as a pair with the key "; color", and is written back unchanged.
            FSections[current].lines.append(TLine{line, {}, false});
            continue;
        }
        // Split at the first "=", so "a=b=c" has the value "b=c". "Name = Ann" gives the key
        // "Name" and the value " Ann" with its leading blank.
        FSections[current].lines.append(TLine{raw.left(eq).trimmed(), raw.mid(eq + 1), true});
    }
}

qsizetype TMemIniFile::sectionIndex(const QString &name) const {
    for (qsizetype i = 0; i < FSections.size(); ++i) {
        if (FSections[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype TMemIniFile::pairIndex(qsizetype section, const QString &key) const {
    const QList<TLine> &lines = FSections[section].lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The first of duplicate keys is the one read and written.
        if (lines[i].isPair && lines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const TMemIniFile::TLine *TMemIniFile::findPair(const QString &section, const QString &key) const {
    const qsizetype s = sectionIndex(section);
    // pairIndex uses the section index unchecked, so a missing section must be caught before the
    // call.
    const qsizetype l = s < 0 ? -1 : pairIndex(s, key);
    // Points into the lists, so it holds only until the store is next changed.
    return l < 0 ? nullptr : &FSections[s].lines[l];
}

QString TMemIniFile::readString(const QString &section, const QString &key,
                                const QString &defaultValue) const {
    const TLine *l = findPair(section, key);
    return l ? l->value : defaultValue;
}

int TMemIniFile::readInteger(const QString &section, const QString &key, int defaultValue) const {
    const TLine *l = findPair(section, key);
    if (!l)
        return defaultValue;
    bool ok = false;
    const int value = l->value.toInt(&ok, 10);
    // toInt gives 0 for text that is no number or does not fit, so ok is needed to tell that from
    // a stored 0.
    return ok ? value : defaultValue;
}

bool TMemIniFile::valueExists(const QString &section, const QString &key) const {
    return findPair(section, key) != nullptr;
}

void TMemIniFile::writeString(const QString &section, const QString &key, const QString &value) {
    qsizetype s = sectionIndex(section);
    if (s < 0) {
        FSections.append(TSection{section, {}});
        s = FSections.size() - 1;
    }
    // An existing key keeps its place and spelling and only its value changes; a new one goes to
    // the end of the section.
    const qsizetype l = pairIndex(s, key);
    if (l < 0)
        FSections[s].lines.append(TLine{key, value, true});
    else
        FSections[s].lines[l].value = value;
}

void TMemIniFile::writeInteger(const QString &section, const QString &key, int value) {
    writeString(section, key, QString::number(value));
}

QByteArray TMemIniFile::toBytes() const {
    QString text;
    for (const TSection &s : FSections) {
        text += u'[' + s.name + u"]\n"_s;
        // Blanks around the key were trimmed on reading, so "Name = Ann" comes out as "Name= Ann",
        // which reads back as the same value.
        for (const TLine &l : s.lines)
            text += (l.isPair ? l.key + u'=' + l.value : l.key) + u'\n';
        text += u'\n';
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

void TMemIniFile::updateFile() const {
    // Written whole under a part name first: a crash or a full disk never
    // leaves half a settings file.
    TPartFile file;
    // The part file goes into the target's own folder because a rename works only within one file
    // system.
    if (!file.create(QFileInfo(FFileName).absolutePath()))
        throw TAppError(u"Cannot create file \"%1\". %2"_s.arg(FFileName, file.error()));
    if (!file.write(toBytes()) || !file.commitReplacing(FFileName, true))
        throw TAppError(u"Cannot write file \"%1\". %2"_s.arg(FFileName, file.error()));
}
