#pragma once

#include <cmath>

#include <atomic>

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <mutex>

// The one settings record: loaded from the `configs` table at start-up, read directly by every
// module, written back one key at a time on the GUI thread.
class Configs {
public:
    // Every stored setting; the stored key is the field's name.
    enum Key {
        Plang,
        Ppause,
        Pcont,
        Prate,
        Pratea,
        Pgain,
        Pcache,
        Dlfrom,
        Dltill,
        Vlow,
        Vgpu,
        Vquality,
        Adevice,
        Arate,
        Asample,
        Amono,
        Aamp
    };

    Configs() = default;
    Configs(const Configs&) = delete;
    Configs& operator=(const Configs&) = delete;

    // Reads every row of `configs` on the default connection into the record.
    void Load();

    // Sets the setting and stores it, in one call (GUI thread); values out of a setting's range
    // are brought into it as loading does. False when the store failed (the field is set anyway).
    bool Set(Key key, int value);
    bool Set(Key key, const QString& value);
    // Stores what the field holds now: the rate and the volume follow their sliders while they
    // move and are stored by the close sequence.
    bool Store(Key key);
    static QString Name(Key key);

    void Lang(const QString& lang) { Set(Plang, lang); }
    void Quality(int quality) { Set(Vquality, quality); }
    void DlTill(int hour) { Set(Dltill, hour); }

    // What the stored steps mean: the rate step 0..25 is 0.5x..3x, the volume 0..100 a gain.
    static double RateOf(int step) { return step * 0.1 + 0.5; }
    // The step nearest to `rate`.
    static int StepOf(double rate) { return static_cast<int>(std::lround((rate - RateOf(0)) * 10)); }
    // The step of the normal rate, 1.0x; faster ones are computed, not recorded.
    static constexpr int NormalRateStep = 5;
    double Rate() const { return RateOf(prate); }
    double Gain() const { return pgain * 0.01; }

    // The string settings the decoder thread reads while the GUI thread may replace them. Both
    // sides go through these accessors, which copy under `strings`; the plain fields are never
    // touched from another thread.
    QString AudioDevice() const;
    void SetAudioDevice(const QString& device);
    QString SampleType() const;
    void SetSampleType(const QString& type);

    // Sets the database aside (Database::SetAside) and starts a fresh instance of the program, which
    // makes a new one; this one quits.
    static void Reset();

    // Every stored key. The GUI thread writes them; the decoder and downloader threads read some
    // of them when a medium starts or while they wait, so the scalars are atomics (no lock).
    QString plang; // GUI thread only
    std::atomic<bool> ppause{false};
    std::atomic<bool> pcont{true};
    std::atomic<int> prate{5};
    std::atomic<bool> pratea{false};
    std::atomic<int> pgain{50};
    std::atomic<int> pcache{2};
    std::atomic<int> dlfrom{-1};
    std::atomic<int> dltill{0};
    std::atomic<bool> vlow{false};
    std::atomic<bool> vgpu{false};
    std::atomic<int> vquality{1};
    std::atomic<int> arate{0};
    std::atomic<int> amono{0};
    std::atomic<int> aamp{0};

    // Derived at start-up from the installed translation; never stored.
    std::atomic<bool> ltr{true};

private:
    mutable std::mutex strings; // guards adevice and asample (written on the GUI thread)
    QString adevice = QStringLiteral("Default Output Device");
    QString asample = QStringLiteral("Auto");
    QSqlQuery query; // reused by every write; GUI thread only

    bool Update(const QString& key, const QByteArray& value);
    void Assign(Key key, const QByteArray& stored);
    QByteArray Stored(Key key) const;
};

extern Configs* CONFS;

// The interface languages, by the names of their catalogues.
extern const QStringList langs;
