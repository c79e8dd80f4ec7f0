// The playback session on its own: the real decoder playing a real medium to the sound server, the
// one seek entry with its guard, and a stop that keeps the place and reports the spans watched.
#include "WinWorld.h"
#include "app/PlaybackSession.h"
#include "app/ServiceClient.h"
#include "playback/Decoder.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace wintest;

class TestPlaybackSession : public QObject {
    Q_OBJECT

    World world;
    QTemporaryDir folder;
    Medium clip;
    QList<QPair<bool, QByteArray>> fetches; // the pauses of the background fetch asked for

    std::unique_ptr<PlaybackSession> Session(ServiceClient& client) {
        return std::make_unique<PlaybackSession>(&client, [this](bool pause, const QByteArray& mid) {
            fetches.append({pause, mid});
        });
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(world.Ready(), qPrintable(world.problem));
        clip.id = Id(kVid);
        clip.size[0] = world.mediumSize;
        clip.cdn[0] = 1;
        clip.duration = 8;
        QVERIFY(QFile::copy(world.medium, folder.filePath(clip.FileName(false))));
    }

    void cleanupTestCase() { world.sim.reset(); }

    void init() {
        QVERIFY(Exec("DELETE FROM uploads"));
        QVERIFY(Exec("DELETE FROM metas"));
        fetches.clear();
    }

    void seeksAreGuarded() {
        ServiceClient client;
        auto session = Session(client);
        Engine* decoder = session->GetEngine();
        // Nothing open: nothing to seek in.
        session->SeekTo(2);
        QVERIFY(!decoder->SeekPending());
        QSignalSpy started(session.get(), &PlaybackSession::Started);
        QSignalSpy played(session.get(), &PlaybackSession::Playing);
        session->Start(clip, folder.path());
        QVERIFY(session->Active());
        QTRY_VERIFY_WITH_TIMEOUT(started.count() == 1 && decoder->IsOpen() && decoder->Available() >= 8,
                                 Scaled(10000));
        // Beyond what has arrived: refused.
        session->SeekTo(decoder->Available() + 1);
        QVERIFY(!decoder->SeekPending());
        const int asked = played.count();
        session->SeekTo(4);
        QVERIFY(decoder->SeekPending());
        // A second seek while the first is pending is refused.
        session->SeekTo(1);
        const auto afterSeek = [&] {
            for (int i = asked; i < played.count(); ++i)
                if (played.at(i).at(1).toBool())
                    return played.at(i).at(0).toInt();
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(afterSeek() >= 0, Scaled(10000));
        QVERIFY2(afterSeek() >= 3, qPrintable(QString::number(afterSeek())));
        session->Stop(true);
        QVERIFY(!session->Active());
    }

    void aStopKeepsThePlaceAndReportsWhatWasWatched() {
        ServiceClient client;
        client.SetCourse(Id(kLid), Id(kCid));
        auto session = Session(client);
        session->SetRate(2.0);
        QSignalSpy edges(session.get(), &PlaybackSession::Edge);
        session->Start(clip, folder.path());
        QCOMPARE(fetches, (QList<QPair<bool, QByteArray>>{{true, clip.id}}));
        QTRY_VERIFY_WITH_TIMEOUT(edges.count() >= 1 && session->IsPlaying(), Scaled(10000));
        QTRY_VERIFY_WITH_TIMEOUT(session->Position() >= 6, Scaled(20000));
        const int at = session->Position();
        session->Stop(true);
        QVERIFY(!session->Active());
        QCOMPARE(fetches.last(), qMakePair(false, QByteArray()));
        QSqlQuery q;
        q.prepare("SELECT num FROM metas WHERE id = ? AND key = 0");
        q.addBindValue(clip.id);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), at);
        QCOMPARE(Value("SELECT COUNT(*) FROM uploads").toInt(), 1);
        const QByteArray body = Value("SELECT body FROM uploads").toByteArray();
        QCOMPARE(body.left(2 + 24 + 12), QByteArray("\x6e\x02") + Id(kLid) + Id(kCid) + clip.id);
        QCOMPARE(body.mid(2 + 24 + 12),
                 ServiceClient::Number<qint16>(0) + ServiceClient::Number<qint16>(WatchHistory::Units(at)));
        // Nothing is kept for a kill to find: the final report took its place.
        QCOMPARE(Value("SELECT COUNT(*) FROM metas WHERE key = 2").toInt(), 0);
    }
};

QTEST_MAIN(TestPlaybackSession)
#include "tst_playback_session.moc"
