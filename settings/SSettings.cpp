#include "settings/SSettings.h"

#include "base/Configs.h"
#include "base/Edition.h"
#include "base/Restart.h"
#include "platform/OutputDevices.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"
#include "widgets/WheelGuard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>
#include <QUrl>

namespace {

const QString Off = QStringLiteral("Off");
const QString Auto = QStringLiteral("Auto");
const QString DefaultDevice = QStringLiteral("Default Output Device");
constexpr int LastHour = 24;
constexpr int BufferMin = 1;
constexpr int BufferMax = 99;
constexpr int BufferLabelWidth = 70; // the least width of the buffer label
constexpr int QualityHigh = 1;
constexpr int QualitySpacing = 15;      // between the quality choices, as between a label and its field
constexpr int DeviceMinimumLength = 12; // characters the device list shows before it elides

// As wide as the form. Like every box of the page it reads in the page's direction: one box
// running the other way beside mirrored ones reads as a fault.
void Wide(QComboBox* box) {
    box->setSizePolicy(QSizePolicy::Expanding, box->sizePolicy().verticalPolicy());
}

} // namespace

SSettings::SSettings(std::function<void(int, int)> setWindow, QWidget* parent)
    : WPane(parent), help(new BButton(QStringLiteral("help"), tr("Settings Help"), 18, 30, 0, 0, row)),
      window(std::move(setWindow)), form(new QFormLayout(content)), restart([] { restart::Now(); }),
      resetAction(&Configs::Reset) {
    SetTitle(tr("Settings"));
    rowBox->addWidget(help);
    connect(help, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + Edition::Current().webHost +
                                       QStringLiteral("/player/help/setting")));
    });
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // A field that does not fit beside its label in a narrow panel goes under it: in a long-worded
    // language the page is otherwise wider than the panel, and its fields lose their start.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setContentsMargins(15, 15, 15, 15);
    form->setHorizontalSpacing(15);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignLeft);
    General();
    Night();
    Network();
    Video();
    InitAudio(form);
    reset = new QPushButton(tr("Reset Database"), content);
    reset->setObjectName(QStringLiteral("reset"));
    reset->setFlat(true);
    reset->setCursor(Qt::PointingHandCursor);
    form->addRow(reset);
    form->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    Connect();
    // The page scrolls: a wheel on its way down the page changes no setting.
    WheelGuard::Guard(content);
    // The stored window takes effect now, through the same handler as a choice of the user's.
    if (CONFS->dlfrom < 0)
        window(-1, CONFS->dltill);
    else
        from->setCurrentText(QString::number(CONFS->dlfrom));
}

QLabel* SSettings::Section(const QString& text, bool first) {
    auto* label = new QLabel(text, content);
    label->setObjectName(QStringLiteral("sect"));
    label->setContentsMargins(0, first ? 0 : 15, 0, 5);
    form->addRow(label);
    return label;
}

QCheckBox* SSettings::Check(const QString& text, bool on) {
    auto* box = new QCheckBox(text, content);
    box->setChecked(on);
    form->addRow(box);
    return box;
}

void SSettings::General() {
    Section(tr("General Settings"), true);
    language = new QComboBox(content);
    language->addItems(langs);
    // The box is not editable, so a stored language missing from the list selects nothing and the
    // first entry stays shown.
    language->setCurrentText(CONFS->plang);
    Wide(language);
    form->addRow(tr("Language"), language);
    cont = Check(tr("Continue Playback"), CONFS->pcont);
    pause = Check(tr("Pause on Focus Lost"), CONFS->ppause);
}

// Reads no setting: the start box begins at Off and the end box is a disabled placeholder until
// From() fills it with the hours that can follow the start.
void SSettings::Night() {
    Section(tr("Night Download"), false);
    from = new QComboBox(content);
    from->addItem(Off);
    for (int h = 0; h < LastHour; ++h)
        from->addItem(QString::number(h));
    Wide(from);
    form->addRow(tr("From"), from);
    till = new QComboBox(content);
    till->addItem(Off);
    till->setEnabled(false);
    Wide(till);
    form->addRow(tr("Till"), till);
    warn = new QLabel(QStringLiteral("<div>") + tr("Dl Warn.") + QStringLiteral("</div>"), content);
    warn->setWordWrap(true);
    form->addRow(warn);
}

void SSettings::Network() {
    Section(tr("Network Settings"), false);
    bufferLabel = new QLabel(content);
    FitBufferLabel();
    bufferLabel->installEventFilter(this);
    buffer = new QSlider(Qt::Horizontal, content);
    buffer->setAccessibleName(tr("Buffer"));
    // The range is set before the value so that the slider clamps what is stored: 150 would become
    // 99. The label is then filled from the slider and not from the setting, so both show the same
    // number.
    buffer->setRange(BufferMin, BufferMax);
    buffer->setValue(CONFS->pcache);
    BufferText(buffer->value());
    form->addRow(bufferLabel, buffer);
    low = Check(tr("Download Low Complexity File"), CONFS->vlow);
}

void SSettings::Video() {
    Section(tr("Video Settings"), false);
    gpu = Check(tr("Render Video Using GPU"), CONFS->vgpu);
    auto* box = new QGroupBox(content);
    box->setFlat(true);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(QualitySpacing);
    quality = new QButtonGroup(this);
    int id = QualityHigh;
    for (const QString& caption : {tr("High"), tr("Medium"), tr("Low")}) {
        auto* radio = new QRadioButton(caption, box);
        // Never narrower than its text: the row goes under its label first.
        radio->setSizePolicy(QSizePolicy::Fixed, radio->sizePolicy().verticalPolicy());
        radio->setChecked(id == CONFS->vquality);
        quality->addButton(radio, id++);
        line->addWidget(radio);
    }
    line->addStretch();
    form->addRow(tr("Quality"), box);
}

void SSettings::InitAudio(QFormLayout* into) {
    Section(tr("Audio Settings"), false);
    device = new QComboBox(content);
    device->addItem(DefaultDevice);
    device->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    device->setMinimumContentsLength(DeviceMinimumLength);
    Wide(device);
    into->addRow(tr("Device"), device);
    sample = new QComboBox(content);
    sample->addItems({Auto, QStringLiteral("Float"), QStringLiteral("Int16"), QStringLiteral("Int32"),
                      QStringLiteral("UInt8")});
    sample->setCurrentIndex(std::max(0, sample->findText(CONFS->SampleType())));
    into->addRow(tr("Sample Type"), sample);
    rate = new QComboBox(content);
    rate->addItem(Auto);
    for (int hz : {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000})
        rate->addItem(QString::number(hz));
    rate->setCurrentIndex(CONFS->arate == 0 ? 0 : std::max(0, rate->findText(QString::number(CONFS->arate))));
    into->addRow(tr("Sample Rate"), rate);
    mono = Check(tr("Mono Audio"), CONFS->amono != 0);
    amplify = Check(tr("Amplify Audio"), CONFS->aamp != 0);
}

// Asking the sound server for its outputs connects to it and loads the toolkit's audio plug-in: the
// page does that the first time it is shown, not while the window starts.
void SSettings::ListDevices() {
    if (devicesListed)
        return;
    devicesListed = true;
    const QSignalBlocker quiet(device);
    device->addItems(OutputDevices());
    // A name no longer present leaves the first entry shown; the setting stays as it is.
    const int stored = device->findText(CONFS->AudioDevice());
    device->setCurrentIndex(stored < 0 ? 0 : stored);
}

void SSettings::showEvent(QShowEvent* event) {
    ListDevices();
    WPane::showEvent(event);
}

// Only now: the values set while building wrote nothing.
void SSettings::Connect() {
    connect(language, &QComboBox::currentTextChanged, this, &SSettings::Language);
    // The check boxes use clicked and not toggled, so setting one from code does not write to the
    // settings.
    connect(cont, &QCheckBox::clicked, this, [](bool on) { CONFS->Set(Configs::Pcont, on); });
    connect(pause, &QCheckBox::clicked, this, [](bool on) { CONFS->Set(Configs::Ppause, on); });
    connect(from, &QComboBox::currentTextChanged, this, &SSettings::From);
    connect(till, &QComboBox::currentTextChanged, this, &SSettings::Till);
    connect(buffer, &QSlider::valueChanged, this, [this](int value) {
        BufferText(value);
        // Keys and clicks on the groove move it without a drag: nothing is released then.
        if (!buffer->isSliderDown())
            CONFS->Set(Configs::Pcache, value);
    });
    // A drag from 10 to 40 updates the label at each step but writes once, here, with the final
    // 40.
    connect(buffer, &QSlider::sliderReleased, this, [this] { CONFS->Set(Configs::Pcache, buffer->value()); });
    connect(low, &QCheckBox::clicked, this, [](bool on) { CONFS->Set(Configs::Vlow, on); });
    connect(gpu, &QCheckBox::clicked, this, [](bool on) { CONFS->Set(Configs::Vgpu, on); });
    connect(quality, &QButtonGroup::idClicked, this, [](int id) { CONFS->Quality(id); });
    connect(device, &QComboBox::currentTextChanged, this,
            [](const QString& text) { CONFS->Set(Configs::Adevice, text); });
    connect(sample, &QComboBox::currentTextChanged, this,
            [](const QString& text) { CONFS->Set(Configs::Asample, text); });
    connect(rate, &QComboBox::currentTextChanged, this,
            [](const QString& text) { CONFS->Set(Configs::Arate, text == Auto ? 0 : text.toInt()); });
    connect(mono, &QCheckBox::clicked, this, [](bool on) { CONFS->Set(Configs::Amono, on ? 1 : 0); });
    connect(amplify, &QCheckBox::clicked, this, [](bool on) { CONFS->Set(Configs::Aamp, on ? 1 : 0); });
    connect(reset, &QPushButton::clicked, this, &SSettings::AskReset);
}

void SSettings::From(const QString& text) {
    if (text == Off) {
        // A start of -1 means no window. The stored end is left alone, so it is available again
        // when a start hour is chosen.
        CONFS->Set(Configs::Dlfrom, -1);
        till->setEnabled(false);
        fromHour = -1;
        window(-1, CONFS->dltill);
        return;
    }
    const int hour = text.toInt();
    CONFS->Set(Configs::Dlfrom, hour);
    till->setEnabled(true);
    // Clearing and refilling the list changes its current text. Unblocked, the empty text after
    // clear() would reach Till() as hour 0 and overwrite the stored end.
    const QSignalBlocker quiet(till);
    // The end must lie at least one hour after the start. With a stored end of 8, a start of 5
    // keeps 8, while a start of 10 raises it to 11 and lists 11 to 24. The raised end is stored,
    // so going back to 5 afterwards leaves it at 11.
    const int end = std::max<int>(CONFS->dltill, hour + 1);
    till->clear();
    for (int h = hour + 1; h <= LastHour; ++h)
        till->addItem(QString::number(h));
    CONFS->DlTill(end);
    till->setCurrentText(QString::number(end));
    fromHour = hour;
    window(hour, end);
}

// Relies on From() having set fromHour, since the signal carries only the end hour. The box is
// enabled only while a start is chosen, and From() blocks its signals during a refill, so this
// runs for a choice made in a complete list.
void SSettings::Till(const QString& text) {
    const int hour = text.toInt();
    CONFS->DlTill(hour);
    window(fromHour, hour);
}

// The choice is stored before the question is asked, so Later postpones only the restart and does
// not undo the selection.
void SSettings::Language(const QString& text) {
    CONFS->Lang(text);
    auto* dialog = new WDialog(this);
    dialog->Button(tr("Later"))
        ->Button(tr("Restart"), [this] { restart(); })
        ->Message(tr("Language Change Restart."));
    emit Asking(dialog);
}

// Nothing is reset here; the action runs only from the second button's callback.
void SSettings::AskReset() {
    auto* dialog = new WDialog(this);
    dialog->Button(tr("Cancel"))
        ->Button(QStringLiteral("Reset DB"), [this] { resetAction(); })
        ->Message(tr("Reset Database?"));
    emit Asking(dialog);
}

// Used both for the shown text and for measuring, so the fixed width always matches what the label
// can display.
QString SSettings::BufferString(int value) {
    return tr("Buffer") + QLatin1Char(' ') + QString::number(value) + QStringLiteral("MB");
}

void SSettings::BufferText(int value) {
    bufferLabel->setText(BufferString(value));
}

// One width for every value, so that the slider does not move while it is dragged; wide enough for
// the longest text, whose cut-off part would otherwise be the value itself (at the left, in a
// right-to-left language). The style sheet sets the label's font only when it is polished.
void SSettings::FitBufferLabel() {
    const QFontMetrics metrics = bufferLabel->fontMetrics();
    int widest = BufferLabelWidth;
    // Every value is measured because digits can differ in width, so the largest number need not
    // give the widest text. If the widest is 62 pixels the label keeps the minimum of 70; if it is
    // 84 it gets 84.
    for (int value = BufferMin; value <= BufferMax; ++value)
        widest = qMax(widest, metrics.horizontalAdvance(BufferString(value)));
    bufferLabel->setFixedWidth(widest);
}

// The event arrives after the label has its new font, so the metrics read here are current.
// Setting a fixed width does not change the font and so cannot cause another round. The event is
// passed on to the base class in either case.
bool SSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bufferLabel && event->type() == QEvent::FontChange)
        FitBufferLabel();
    return WPane::eventFilter(watched, event);
}
