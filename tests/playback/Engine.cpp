/*
 * Builds a decoder over its own settings and turns each file to play into a medium in a temporary
 * folder.
 */
#include "Engine.h"

#include <QFile>
#include <QFileInfo>

#include "base/Configs.h"

Engine::Engine() : configs(std::make_unique<Configs>()) {
    CONFS = configs.get();
    decoder = std::make_unique<Decoder>();
    Record(decoder.get(), true);
}

Engine::~Engine() {
    StopAndSettle();
    // Destroyed here, not with the members, so the decoder is gone before CONFS is cleared.
    decoder.reset();
    CONFS = nullptr;
}

void Engine::Play(const QString& file, int start) {
    medium = Medium();
    // The last byte counts the calls, 1 then 2, so successive runs get different ids.
    medium.id = QByteArray::fromHex("0000000000000000000000") + char(++linked);
    QFile::link(QFileInfo(file).absoluteFilePath(), folder.filePath(medium.FileName(false)));
    medium.size[0] = static_cast<int>(QFileInfo(file).size());
    PlayIn(folder.path(), medium, start);
}

void Engine::PlayIn(const QString& dir, const Medium& m, int start) {
    medium = m;
    decoder->SetFolder(dir);
    decoder->Start(medium, start);
}
