#include "playback/Player.h"

#include <memory>
#include <vector>

#include <QAudioOutput>
#include <QCoreApplication>

#include "platform/PulseStream.h"
#include "playback/AudioChoice.h"

extern "C" {
#include <libavutil/mathematics.h>
}

// The device end of the loop. Without a device (null audio) it takes everything at once.
class Player::Output {
public:
    Output(const AudioChoice& choice, bool null) {
        if (null)
            return;
        // 100 ms of sound: pause, seek, volume and rate changes are heard quickly.
        const QAudioFormat& format = choice.format;
        const int bytes = format.bytesPerFrame() * format.sampleRate() / 10;
        if (choice.own) {
            pulse = std::make_unique<PulseStream>(choice.sink, format, bytes);
            return;
        }
        out = std::make_unique<QAudioOutput>(choice.device, format);
        out->setBufferSize(bytes);
        io = out->start();
    }
    ~Output() {
        // libpulse may abort when a stream is destroyed while it still runs.
        if (out)
            out->stop();
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // 0, or the failure number (QAudio::Error) of a device that cannot play on.
    int Error() const {
        if (pulse)
            return pulse->Error();
        if (!out)
            return 0;
        QCoreApplication::processEvents(); // the output learns of a lost server by a queued call
        const QAudio::Error e = out->error();
        if (e != QAudio::NoError && e != QAudio::UnderrunError)
            return e;
        // A stream the server dropped (its sink went away) reports no error, only no writable size.
        return !io || out->bytesFree() < 0 ? QAudio::IOError : 0;
    }
    int Buffer() const { return pulse ? pulse->Buffer() : out ? out->bufferSize() : 1 << 16; }
    int Period() const { return pulse ? pulse->Period() : out ? out->periodSize() : 1 << 14; }
    int Room() const { return pulse ? pulse->Room() : out ? out->bytesFree() : 1 << 30; }
    qint64 Write(const char* data, qint64 size) {
        if (pulse)
            return pulse->Write(data, size);
        return io ? io->write(data, size) : size;
    }

private:
    std::unique_ptr<PulseStream> pulse;
    std::unique_ptr<QAudioOutput> out;
    QIODevice* io = nullptr; // owned by out
};

Player::Player(PlayerClient& client) : client(client) {}

Player::~Player() {
    Halt();
    Join();
    Flush();
}

void Player::Push(AVFrame* frame, int serial) {
    if (!running) {
        av_frame_free(&frame);
        return;
    }
    std::unique_lock<std::mutex> l(lock);
    notFull.wait(l, [this] { return !running || queue.size() <= Capacity; });
    if (running && serial >= accepted)
        queue.push_back({frame, serial});
    else
        av_frame_free(&frame);
    notEmpty.notify_all();
}

void Player::Flush() {
    std::lock_guard<std::mutex> l(lock);
    for (Entry& e : queue)
        av_frame_free(&e.frame);
    queue.clear();
    notFull.notify_all();
}

void Player::Seek(int serial) {
    std::lock_guard<std::mutex> l(lock);
    if (serial <= accepted)
        return;
    accepted = serial;
    for (Entry& e : queue)
        av_frame_free(&e.frame);
    queue.clear();
    notFull.notify_all();
}

int Player::QueueLength() const {
    std::lock_guard<std::mutex> l(lock);
    return static_cast<int>(queue.size());
}

bool Player::AwaitEmpty(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> l(lock);
    notFull.wait_for(l, most, [this] { return !running || queue.empty(); });
    return queue.empty();
}

void Player::Begin(const AudioChoice& chosen) {
    Join();
    choice = chosen;
    {
        std::lock_guard<std::mutex> l(lock);
        running = true;
        playing = true;
    }
    start(QThread::TimeCriticalPriority);
}

void Player::Join() {
    wait();
    // QThread::wait may learn that the loop ended inside Qt only; the lock taken last by the loop
    // orders everything it did before what the caller does next, where the race detector sees it.
    std::lock_guard<std::mutex> l(lock);
}

void Player::Halt() {
    {
        std::lock_guard<std::mutex> l(lock);
        running = false;
        playing = true;
        notEmpty.notify_all();
        notFull.notify_all();
        resume.notify_all();
    }
    Flush();
}

void Player::Play(bool on) {
    std::lock_guard<std::mutex> l(lock);
    playing = on;
    resume.notify_all();
}

void Player::ShowNext(int serial) {
    std::lock_guard<std::mutex> l(lock);
    showNext = serial;
    resume.notify_all();
}

void Player::run() {
    showNext = 0;
    written = 0;
    heard = -1;
    {
        Output out(choice, nullAudio);
        Loop(out);
    }
    std::lock_guard<std::mutex> l(lock); // last, for Join
}

void Player::Loop(Output& out) {
    AVFifo* fifo = av_fifo_alloc2(2 * out.Buffer(), 1, AV_FIFO_FLAG_AUTO_GROW);
    std::vector<char> chunk(out.Period());
    int buffered = -1; // the seek serial of the sound in the buffer
    while (running) {
        Entry e{nullptr, 0};
        if (!Pop(&e))
            break;
        if (!e.frame)
            continue;
        if (e.frame->width) {
            Picture(e);
            continue;
        }
        if (showNext) {
            av_frame_free(&e.frame);
            continue;
        }
        if (e.serial != buffered) {
            av_fifo_reset2(fifo); // what is left of the sound before a seek is not heard
            buffered = e.serial;
        }
        if (!Feed(out, fifo, chunk, e))
            break;
    }
    av_fifo_freep2(&fifo); // sound not yet handed to the device is dropped
}

// A picture answers the request to show the next one only when it belongs to that seek or a later
// one: a request made while an older picture was on its way stays standing.
void Player::Picture(const Entry& e) {
    client.Show(e.frame);
    std::lock_guard<std::mutex> l(lock);
    const int wanted = showNext;
    if (wanted != 0 && e.serial >= wanted)
        showNext = 0;
}

bool Player::Pop(Entry* entry) {
    std::unique_lock<std::mutex> l(lock);
    resume.wait(l, [this] { return !running || playing || showNext != 0; });
    if (queue.empty()) {
        if (!running)
            return false;
        notEmpty.wait(l);
        if (queue.empty())
            return true;
    }
    if (!running)
        return false;
    *entry = queue.front();
    queue.pop_front();
    notFull.notify_all();
    if (entry->serial < accepted) // queued before a seek that Seek has not flushed yet
        av_frame_free(&entry->frame);
    return true;
}

bool Player::Feed(Output& out, AVFifo* fifo, std::vector<char>& chunk, const Entry& sound) {
    AVFrame* frame = sound.frame;
    if (const int error = out.Error()) {
        av_frame_free(&frame);
        Fail(error);
        return false;
    }
    const int bytes = frame->nb_samples * choice.format.bytesPerFrame();
    av_fifo_write(fifo, frame->data[0], bytes);
    if (frame->pts != AV_NOPTS_VALUE && frame->time_base.num > 0)
        heard = av_rescale_q(frame->pts, frame->time_base, AVRational{1, 1000});
    av_frame_free(&frame);
    const int period = static_cast<int>(chunk.size());
    while (period > 0 && av_fifo_can_read(fifo) >= static_cast<size_t>(period) && !Outdated(sound.serial)) {
        av_fifo_read(fifo, chunk.data(), period);
        if (!Write(out, chunk.data(), period, sound.serial))
            return false;
    }
    return true;
}

// Sound decoded before the last seek named: it is not to be heard, and the seek's first picture
// must not wait for the device to take it.
bool Player::Outdated(int serial) const {
    std::lock_guard<std::mutex> l(lock);
    return serial < accepted;
}

// Hands one chunk to the device, polling for room instead of blocking in it. The device may take
// less than offered; the rest waits for the next room, unless a seek came meanwhile.
bool Player::Write(Output& out, const char* data, int size, int serial) {
    int done = 0;
    while (done < size) {
        while (out.Room() < size - done) {
            if (Outdated(serial))
                return true;
            if (!Wait(out))
                return false;
        }
        const qint64 n = out.Write(data + done, size - done);
        if (n < 0) {
            Fail(QAudio::IOError);
            return false;
        }
        // A stream the server refuses can take nothing yet still show room: without the wait's
        // error check the loop would offer the same bytes for ever.
        if (n == 0 && !Wait(out))
            return false;
        done += static_cast<int>(n);
        written += n;
    }
    return true;
}

// The device takes nothing now: false when it has failed (reported) or the run is ending, else
// true after a short pause.
bool Player::Wait(Output& out) {
    if (const int error = out.Error()) {
        Fail(error);
        return false;
    }
    if (!running)
        return false;
    QThread::msleep(3);
    return true;
}

void Player::Fail(int error) {
    ForgetAudioDevice(); // the next run looks for the device again
    Halt();
    client.OutputFailed(error);
}
