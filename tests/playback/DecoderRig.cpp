#include "DecoderRig.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "base/Configs.h"

DecoderRig::DecoderRig() : configs(std::make_unique<Configs>()) {
    CONFS = configs.get();
    decoder = std::make_unique<Decoder>();
    Record(decoder.get(), true);
}

DecoderRig::~DecoderRig() {
    StopAndSettle();
    decoder.reset();
    CONFS = nullptr;
}

void DecoderRig::Play(const QString& file, int start) {
    medium = Medium();
    medium.id = QByteArray::fromHex("0000000000000000000000") + char(++linked);
    // The engine refuses a symbolic link in place of a media file: a hard link where the folders
    // share a file system, a copy elsewhere.
    const QByteArray from = QFile::encodeName(QFileInfo(file).absoluteFilePath());
    const QString to = folder.filePath(medium.FileName(false));
    if (::link(from.constData(), QFile::encodeName(to).constData()) != 0)
        QFile::copy(QFileInfo(file).absoluteFilePath(), to);
    medium.size[0] = static_cast<int>(QFileInfo(file).size());
    PlayIn(folder.path(), medium, start);
}

void DecoderRig::PlayIn(const QString& dir, const Medium& m, int start) {
    medium = m;
    decoder->SetFolder(dir);
    decoder->Start(medium, start);
}
